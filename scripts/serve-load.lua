-- wrk script for scripts/serve-load.sh. Replays the requests listed in $LOAD_LIST (one a
-- line: the path, then tab-separated "name: value" headers) in order, over and over; one
-- pass over the list is one boot (or one round of downloads). Each thread stops after
-- $LOAD_MAX_REQUESTS answers, whatever the duration left.

local threads = {}

function setup(thread)
    table.insert(threads, thread)
end

function init(args)
    list = {}
    for line in io.lines(os.getenv("LOAD_LIST")) do
        local path, headers = nil, {}
        for field in string.gmatch(line, "[^\t]+") do
            if not path then
                path = field
            else
                local name, value = field:match("^([^:]+):%s*(.*)$")
                headers[name] = value
            end
        end
        if path then
            table.insert(list, wrk.format("GET", path, headers))
        end
    end
    limit = tonumber(os.getenv("LOAD_MAX_REQUESTS") or "100000")
    next_index, answered, ok, not_modified, other = 0, 0, 0, 0, 0
end

function request()
    next_index = next_index % #list + 1
    return list[next_index]
end

function response(status, headers, body)
    answered = answered + 1
    if status == 200 then
        ok = ok + 1
    elseif status == 304 then
        not_modified = not_modified + 1
    else
        other = other + 1
    end
    if answered >= limit then
        wrk.thread:stop()
    end
end

function done(summary, latency, requests)
    local s200, s304, sother, per_pass = 0, 0, 0, 0
    for _, thread in ipairs(threads) do
        s200 = s200 + thread:get("ok")
        s304 = s304 + thread:get("not_modified")
        sother = sother + thread:get("other")
    end
    io.write(string.format("RESULT requests=%d seconds=%.3f bytes=%d p50_ms=%.3f p99_ms=%.3f s200=%d s304=%d other=%d errors=%d\n",
        summary.requests, summary.duration / 1e6, summary.bytes, latency:percentile(50) / 1000,
        latency:percentile(99) / 1000, s200, s304, sother,
        summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
