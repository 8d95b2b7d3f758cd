// Round trips of the official JavaScript hub client on one connection: invoke-with-result calls
// of Test_Add(2, 3), one after the other, after a warm-up.
//   node hub-bench.js http://127.0.0.1:PORT [calls]
// Prints one JSON line: {"calls":N,"p50Micros":..,"p99Micros":..,"callsPerSecond":..}
'use strict';
const signalR = require('@microsoft/signalr');

const base = process.argv[2];
const calls = Number(process.argv[3] || 5000);

async function main() {
    const connection = new signalR.HubConnectionBuilder()
        .withUrl(base + '/GameHub', { transport: signalR.HttpTransportType.WebSockets })
        .configureLogging(signalR.LogLevel.None)
        .build();
    await connection.start();
    for (let i = 0; i < 500; i++) await connection.invoke('Test_Add', 2, 3);

    const micros = new Array(calls);
    const start = process.hrtime.bigint();
    for (let i = 0; i < calls; i++) {
        const t = process.hrtime.bigint();
        const result = await connection.invoke('Test_Add', 2, 3);
        micros[i] = Number(process.hrtime.bigint() - t) / 1000;
        if (result !== 5) throw new Error('wrong result ' + result);
    }
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    await connection.stop();

    micros.sort((a, b) => a - b);
    const at = (q) => micros[Math.min(micros.length - 1, Math.floor(q * micros.length))];
    console.log(JSON.stringify({
        calls, p50Micros: at(0.5), p99Micros: at(0.99), callsPerSecond: calls / seconds,
    }));
}

main().catch((error) => {
    console.error(error && error.stack || error);
    process.exit(1);
});
