-- A tiny test runner: named cases, deep equality with the path of the first
-- difference, and an exit status for the shell.
local T = { cases = {} }

local function show(v)
    if type(v) == "string" then return ("%q"):format(v) end
    return tostring(v)
end

-- Path of the first difference between two values, or nil when equal.
local function diff(a, b, path)
    if type(a) ~= type(b) then
        return ("%s: expected %s, got %s"):format(path, show(b), show(a))
    end
    if type(a) ~= "table" then
        if a ~= b then return ("%s: expected %s, got %s"):format(path, show(b), show(a)) end
        return nil
    end
    for k, v in pairs(b) do
        local d = diff(a[k], v, path .. "[" .. show(k) .. "]")
        if d then return d end
    end
    for k, v in pairs(a) do
        if b[k] == nil then
            return ("%s[%s]: unexpected %s"):format(path, show(k), show(v))
        end
    end
    return nil
end
T.diff = diff

function T.case(name, fn)
    T.cases[#T.cases + 1] = { name = name, fn = fn }
end

function T.fail(msg)
    error(msg, 0)
end

function T.eq(actual, expected, what)
    local d = diff(actual, expected, what or "value")
    if d then error(d, 2) end
end

function T.ok(v, what)
    if not v then error((what or "expected a true value") .. " (got " .. show(v) .. ")", 2) end
end

function T.contains(haystack, needle, what)
    if type(haystack) ~= "string" or not haystack:find(needle, 1, true) then
        error(("%s: %s not found in %s"):format(what or "text", show(needle), show(haystack)), 2)
    end
end

-- The game must never have seen a Lua error from the add-on.
function T.clean(g, what)
    if #g.errors > 0 then
        error((what or "add-on") .. " raised in the game:\n  " .. table.concat(g.errors, "\n  "), 2)
    end
end

function T.after(fn)
    T.cleanup = fn
end

function T.run(suite)
    local failed = 0
    for _, c in ipairs(T.cases) do
        local ok, err = xpcall(c.fn, function(e)
            return tostring(e) .. "\n" .. debug.traceback("", 2):gsub("\n", "\n    ")
        end)
        if ok then
            print("ok     " .. c.name)
        else
            failed = failed + 1
            print("FAILED " .. c.name .. "\n    " .. tostring(err))
        end
    end
    if T.cleanup then pcall(T.cleanup) end
    print(("%s: %d cases, %d failed"):format(suite, #T.cases, failed))
    os.exit(failed == 0 and 0 or 1)
end

return T
