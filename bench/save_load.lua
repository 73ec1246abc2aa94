-- wrk script for the save load: each thread (run one connection a thread, -tN -cN) posts saves
-- as an account of its own, with that account's bearer token, as a player's game does.
-- SAVE_LOAD_DIR names the folder that save_load_accounts.py prepared.

local dir = assert(os.getenv("SAVE_LOAD_DIR"), "SAVE_LOAD_DIR names the prepared folder")

local function read_file(path)
    local file = assert(io.open(path, "rb"))
    local text = file:read("*a")
    file:close()
    return text
end

local accounts = {}
for email, token in read_file(dir .. "/accounts.txt"):gmatch("(%S+) (%S+)\n") do
    accounts[#accounts + 1] = { email = email, token = token }
end

local threads = {}

function setup(thread)
    local account = assert(accounts[#threads + 1], "fewer prepared accounts than threads")
    thread:set("email", account.email)
    thread:set("token", account.token)
    threads[#threads + 1] = thread
end

function init(args)
    failed = 0
    wrk.method = "POST"
    wrk.headers["Content-Type"] = "application/json"
    wrk.headers["Authorization"] = "Bearer " .. token
    wrk.body = '{"userId":"' .. email .. '","gameState":' .. read_file(dir .. "/record.json") .. "}"
end

-- A save counts only when the service answered that it holds it.
function response(status, headers, body)
    if status ~= 200 or not body:find('"success":true', 1, true) then
        failed = failed + 1
    end
end

function done(summary, latency, requests)
    local refused = 0
    for _, thread in ipairs(threads) do
        refused = refused + thread:get("failed")
    end
    local errors = summary.errors
    local broken = errors.connect + errors.read + errors.write + errors.timeout
    local acknowledged = summary.requests - refused
    io.write(string.format(
        "acknowledged saves: %d in %.1f s = %.0f a second (refused %d, socket errors %d); " ..
        "latency median %.2f ms, 99th percentile %.2f ms; body %d bytes\n",
        acknowledged, summary.duration / 1e6, acknowledged / (summary.duration / 1e6), refused,
        broken, latency:percentile(50) / 1000, latency:percentile(99) / 1000,
        #read_file(dir .. "/record.json")))
end
