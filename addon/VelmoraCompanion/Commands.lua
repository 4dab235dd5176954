-- Commands: /orvane records now and says what was recorded.
local _, ns = ...

local type = type

local function usage()
    ns.Print("/orvane - record this character now (bags, bank, gear, professions, talents, stats).")
    ns.Print("/orvane help - show this help.")
    ns.Print("/orvane debug - show the add-on's recent problems, if any.")
    ns.Print("Open your bank once to record it, and the auction house to record prices. "
        .. "The game saves the data for the Velmora app on /reload or logout.")
end

local function summary(char, key)
    local bank
    if type(char.bank) == "table" and char.bankLastUpdate then
        bank = ("%d in bank"):format(ns.CountItems(char.bank))
    else
        bank = "bank not visited yet"
    end
    ns.Print(("recorded %s (%d items in bags, %s, %d equipped). Type /reload to save it for the Velmora app.")
        :format(key, ns.CountItems(char.bags), bank, ns.CountEntries(char.equipment)))
end

local function run(msg)
    msg = type(msg) == "string" and msg:lower():match("^%s*(.-)%s*$") or ""
    if msg == "help" or msg == "?" then
        usage()
        return
    end
    if msg == "debug" then
        if #ns.errors == 0 then
            ns.Print("no problems since the interface loaded.")
        else
            for i = 1, #ns.errors do ns.Print(ns.errors[i]) end
        end
        return
    end
    if msg ~= "" then
        ns.Print(("unknown option \"%s\"."):format(msg))
        usage()
        return
    end
    local char, key = ns.RecordNow("command")
    if not char then
        ns.Print("your character is not loaded yet; try again in a moment.")
        return
    end
    summary(char, key)
end

SLASH_ORVANE1 = "/orvane"
if type(SlashCmdList) == "table" then
    SlashCmdList.ORVANE = function(msg)
        local ok, err = pcall(run, msg)
        if not ok then
            ns.NoteError("/orvane", err)
            ns.Print("could not record right now; please try again.")
        end
    end
end
