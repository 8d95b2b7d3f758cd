// Holds the local game server to the official JavaScript hub client.
//   node hub-check.js http://127.0.0.1:PORT
// The server must run with its control routes and test methods, a keep-alive well under 1.5 s
// and a client time-out under 2.5 s (the C++ test starts it so). Prints one line per check
// and exits 0 only when every check passed.
'use strict';
const signalR = require('@microsoft/signalr');

const base = process.argv[2];
if (!base) {
    console.error('usage: node hub-check.js BASE_URL');
    process.exit(2);
}

let passed = 0;
let failed = 0;
function check(ok, what) {
    console.log((ok ? 'ok   ' : 'FAIL ') + what);
    if (ok) passed++; else failed++;
}

function withTimeout(promise, ms, what) {
    let timer;
    const timeout = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error('timed out waiting for ' + what)), ms);
    });
    return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function control(path, body) {
    const init = body === undefined ? {} : {
        method: 'POST', body: JSON.stringify(body), headers: { 'Content-Type': 'application/json' },
    };
    const response = await fetch(base + '/__control/' + path, init);
    if (!response.ok) throw new Error('control ' + path + ': ' + response.status + ' ' + await response.text());
    return response.json();
}

function build({ keepAlive = 100, serverTimeout = 1500 } = {}) {
    const connection = new signalR.HubConnectionBuilder()
        .withUrl(base + '/GameHub', { transport: signalR.HttpTransportType.WebSockets })
        .configureLogging(signalR.LogLevel.None)
        .build();
    connection.keepAliveIntervalInMilliseconds = keepAlive;
    connection.serverTimeoutInMilliseconds = serverTimeout;
    return connection;
}

function nextClose(connection) {
    return new Promise((resolve) => connection.onclose((error) => { resolve(error); }));
}

function nextEvent(connection, name) {
    return new Promise((resolve) => {
        // A handler that returned a value would claim to answer a server invocation.
        connection.on(name, (...args) => { resolve(args); });
    });
}

async function main() {
    const connection = build();
    const closed = nextClose(connection);
    await withTimeout(connection.start(), 5000, 'the start');
    check(connection.state === signalR.HubConnectionState.Connected, 'negotiates and connects over WebSockets');
    const id = connection.connectionId;
    check(typeof id === 'string' && id.length > 0, 'gets a connection id');

    check(await connection.invoke('Test_Add', 2, 3) === 5, 'invoke with a result');
    const record = { nick: 'Ann', coins: 7, purchases: null, friends: [{ nick: 'Bo' }] };
    check(JSON.stringify(await connection.invoke('Test_Echo', record)) === JSON.stringify(record),
        'a record comes back whole');
    const nothing = await connection.invoke('Test_Nothing');
    check(nothing === null || nothing === undefined, 'invoke without a result');

    try {
        await connection.invoke('Test_Fail', 'Nope, not today');
        check(false, 'invoke with an error');
    } catch (error) {
        check(String(error.message).includes('Nope, not today'), 'invoke with an error: ' + error.message);
    }
    try {
        await connection.invoke('No_Such_Method');
        check(false, 'an unknown method fails');
    } catch (error) {
        check(String(error.message).includes('No_Such_Method'), 'an unknown method fails');
    }

    await connection.send('Test_Note', 'sent without waiting');
    let noted = [];
    for (let i = 0; i < 100 && noted.length === 0; i++) {
        noted = (await control('calls')).filter((c) => c.target === 'Test_Note');
        if (noted.length === 0) await sleep(20);
    }
    check(noted.length === 1 && noted[0].invocationId === null && noted[0].arguments[0] === 'sent without waiting',
        'a call sent without waiting reaches the server without an id');

    const login = nextEvent(connection, 'Accounts_OnLogIn');
    await control('push', { connectionId: id, target: 'Accounts_OnLogIn', arguments: [{ type: 2, message: 'Hi' }] });
    const [message] = await withTimeout(login, 3000, 'a pushed event');
    check(message && message.type === 2 && message.message === 'Hi', 'receives an event pushed to its connection');

    const online = nextEvent(connection, 'OnOnlineChange');
    await control('push', { target: 'OnOnlineChange', arguments: [3] });
    const [count] = await withTimeout(online, 3000, 'an event pushed to all');
    check(count === 3, 'receives an event pushed to all connections');

    const back = nextEvent(connection, 'OnTest');
    await connection.invoke('Test_PushBack', 'OnTest');
    await withTimeout(back, 3000, 'an event a hub method sends');
    check(true, 'receives an event that a hub method sends');

    // Silence on both sides: the client's pings keep the server's time-out away and the server's
    // pings keep the client's; a missing ping on either side would close the connection.
    await sleep(2500);
    check(connection.state === signalR.HubConnectionState.Connected, 'pings keep an idle connection open');
    const mine = (await control('connections')).find((c) => c.connectionId === id);
    check(mine && mine.pingsReceived > 0, 'the server counted the client\'s pings');

    await control('close', { connectionId: id });
    const cleanError = await withTimeout(closed, 3000, 'the close');
    check(cleanError === undefined, 'a server close without an error closes cleanly');

    const second = build();
    const secondClosed = nextClose(second);
    await withTimeout(second.start(), 5000, 'the second start');
    await control('close', { connectionId: second.connectionId, error: 'Server is going down' });
    const error = await withTimeout(secondClosed, 3000, 'the close with an error');
    check(error instanceof Error && String(error.message).includes('Server is going down'),
        'a server close with an error reaches the client: ' + (error && error.message));

    // A client that stops pinging is closed by the server's client time-out.
    const quiet = build({ keepAlive: 60000, serverTimeout: 60000 });
    const quietClosed = nextClose(quiet);
    await withTimeout(quiet.start(), 5000, 'the quiet start');
    const timeoutError = await withTimeout(quietClosed, 8000, 'the server\'s client time-out');
    check(timeoutError instanceof Error, 'the server closes a silent client with an error');

    await connection.stop();
    await second.stop();
    await quiet.stop();
}

main().then(() => {
    console.log('hub-check: ' + passed + ' passed, ' + failed + ' failed');
    process.exit(failed === 0 ? 0 : 1);
}, (error) => {
    console.log('FAIL ' + (error && error.stack || error));
    console.log('hub-check: ' + passed + ' passed, ' + (failed + 1) + ' failed');
    process.exit(1);
});
