-- Talents: points per tree and the tree the character is built around.
local _, ns = ...

local type = type

local MAX_TABS = 5

-- GetTalentTabInfo answers in two orders across classic clients:
--   name, iconTexture, pointsSpent, fileName
--   id, name, description, iconTexture, pointsSpent, fileName, ...
-- The type of the first value tells them apart.
local function readTab(getInfo, index)
    local a, b, c, d, e = getInfo(index)
    local name, icon, points
    if type(a) == "number" then
        name, icon, points = b, d, e
    else
        name, icon, points = a, b, c
    end
    return {
        name = type(name) == "string" and name or "",
        points = ns.Int(points) or 0,
        icon = ns.IconName(icon),
    }
end

ns.RegisterSection({
    key = "spec",
    build = function()
        local numTabs = ns.Api("GetNumTalentTabs")
        local getInfo = ns.Api("GetTalentTabInfo")
        if not numTabs or not getInfo then return nil end
        local n = ns.Int(numTabs()) or 0
        if n <= 0 then return nil end
        if n > MAX_TABS then n = MAX_TABS end

        local active = 1
        local getGroup = ns.Api("GetActiveTalentGroup")
        if getGroup then active = ns.Int(getGroup()) or 1 end

        local summary = { activeSpec = active, totalPoints = 0, trees = {} }
        local best, bestPoints = nil, 0
        for i = 1, n do
            local tree = readTab(getInfo, i)
            summary.trees[i] = tree
            summary.totalPoints = summary.totalPoints + tree.points
            if tree.points > bestPoints then best, bestPoints = i, tree.points end
        end
        if best then
            summary.primaryTree = best
            summary.primaryTreeName = summary.trees[best].name
        end
        return summary
    end,
})
