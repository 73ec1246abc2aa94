-- wrk script: every connection asks for the leaderboard position of a player of its own, with
-- that player's session token, as the game does. wrk gives a script no hook per connection, so
-- run it with one connection per thread (wrk -t16 -c16): each thread then sends one fixed
-- request, built once, and no Lua runs per request.
--
-- The players come from the file named by GLIMMERFEN_PLAYERS, one "address token" a line
-- (bench/position_load.sh makes it).

local players = {}
local handed_out = 0

local function read_players()
    local path = os.getenv("GLIMMERFEN_PLAYERS")
    if not path then
        error("GLIMMERFEN_PLAYERS must name the players file")
    end
    for line in io.lines(path) do
        local email, token = line:match("^(%S+)%s+(%S+)$")
        if email then
            players[#players + 1] = { email = email, token = token }
        end
    end
    if #players == 0 then
        error("no players in " .. path)
    end
end

function setup(thread)
    if #players == 0 then
        read_players()
    end
    local player = players[handed_out % #players + 1]
    handed_out = handed_out + 1
    thread:set("email", player.email)
    thread:set("token", player.token)
end

function init(args)
    wrk.path = "/prod/leaderboard?userId=" .. email:gsub("@", "%%40")
    wrk.headers["Authorization"] = "Bearer " .. token
end
