// Drives the real tray program, started under the offscreen platform, with
// the independent WebSocket client of the `ws` package: the echo, the start
// of the client (a stub that records its arguments and working folder), two
// requests half a second apart that each start with their own values, a
// binary echo, the origin check (a burst of refused pages crowds out no
// request), values that look like options (a flood of them delays no good
// request), and the message size cap.
//
//   node drive_tray.js <OrvelZethTray> <stub client>
'use strict';

const assert = require('assert');
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const WebSocket = require('ws');

const [trayProgram, stubClient] = process.argv.slice(2);
const SITE = 'https://training.example.org';

function until(what, test, ms = 30000) {
  return new Promise((resolve, reject) => {
    const deadline = Date.now() + ms;
    const poll = () => {
      const value = test();
      if (value) return resolve(value);
      if (Date.now() > deadline) return reject(new Error('no ' + what));
      setTimeout(poll, 50);
    };
    poll();
  });
}

// Resolves with the socket once open; rejects when the server refuses.
function connect(port, origin) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(`ws://127.0.0.1:${port}`, origin ? { origin } : {});
    socket.once('open', () => resolve(socket));
    socket.once('unexpected-response', (req, res) => reject(new Error(`refused: HTTP ${res.statusCode}`)));
    socket.once('error', reject);
  });
}

function nextMessage(socket) {
  return new Promise((resolve, reject) => {
    socket.once('message', (data, isBinary) => resolve({ data, isBinary }));
    socket.once('close', (code) => reject(new Error(`closed with ${code}`)));
  });
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The next `count` answers, in order.
function nextMessages(socket, count) {
  return new Promise((resolve, reject) => {
    const answers = [];
    const onClose = (code) => reject(new Error(`closed with ${code} after ${answers.length}`));
    const onMessage = (data) => {
      answers.push(data.toString('utf8'));
      if (answers.length < count) return;
      socket.off('message', onMessage);
      socket.off('close', onClose);
      resolve(answers);
    };
    socket.on('message', onMessage);
    socket.once('close', onClose);
  });
}

function closeCode(socket) {
  return new Promise((resolve) => socket.once('close', (code) => resolve(code)));
}

function readRuns(folder) {
  return fs.readdirSync(folder)
    .filter((name) => /^stub_run_\d+\.txt$/.test(name))
    .map((name) => {
      const fields = fs.readFileSync(path.join(folder, name), 'utf8').split('\0');
      fields.pop();
      return { cwd: fields[0], args: fields.slice(1) };
    });
}

async function main() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-ws-'));
  const dir = (name) => {
    const p = path.join(root, name);
    fs.mkdirSync(p, { mode: 0o700 });
    return p;
  };
  const app = dir('app');
  const work = dir('work');
  const home = dir('home');
  const runtime = dir('runtime');
  const config = dir('config');
  const noPrograms = dir('no-programs');

  // The tray looks for the client in its own folder first.
  fs.copyFileSync(trayProgram, path.join(app, 'OrvelZethTray'));
  fs.copyFileSync(stubClient, path.join(app, 'OrvelZethClient'));
  fs.chmodSync(path.join(app, 'OrvelZethTray'), 0o755);
  fs.chmodSync(path.join(app, 'OrvelZethClient'), 0o755);
  fs.writeFileSync(path.join(work, 'options.cfg'),
    `TRAY_WS_PORT=0\nTRAY_WS_ORIGINS=${SITE}\nSITE_URL=${SITE}/\n`);
  fs.writeFileSync(path.join(work, 'version.txt'), '0.208\n');

  const tray = spawn(path.join(app, 'OrvelZethTray'), [work], {
    env: {
      ...process.env,
      QT_QPA_PLATFORM: 'offscreen',
      HOME: home,
      XDG_RUNTIME_DIR: runtime,
      XDG_CONFIG_HOME: config,
      // Nothing to open a browser with.
      PATH: noPrograms,
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  tray.stderr.on('data', (chunk) => { stderr += chunk; });
  let exited = null;
  tray.on('exit', (code, signal) => { exited = { code, signal }; });

  try {
    const port = Number((await until('listening line', () =>
      exited ? assert.fail(`tray ended early: ${JSON.stringify(exited)}\n${stderr}`)
             : /Echoserver listening on port (\d+)/.exec(stderr)))[1]);
    assert.ok(port > 0);

    // A local program (no Origin header) launches a run.
    const local = await connect(port);
    const launch = 'Peg transfer*+*1000004*+*7*+*Jo "Q" Näme';
    local.send(launch);
    const echo = await nextMessage(local);
    assert.strictEqual(echo.isBinary, false);
    assert.strictEqual(echo.data.toString('utf8'), launch);

    const runs = await until('client start', () => { const r = readRuns(work); return r.length ? r : null; });
    assert.strictEqual(runs.length, 1);
    assert.deepStrictEqual(runs[0].args, ['Peg transfer', '1000004', '7', 'Jo "Q" Näme']);
    assert.strictEqual(runs[0].cwd, fs.realpathSync(work));

    // Two requests half a second apart, while the log window is still busy
    // with the line before them: each starts its client with its own values.
    const pair = ['Ligating loop*+*3*+*7*+*Ann', 'Cutting*+*1000005*+*8*+*Bo'];
    const pairAnswers = nextMessages(local, 2);
    local.send(pair[0]);
    await sleep(500);
    local.send(pair[1]);
    assert.deepStrictEqual(await pairAnswers, pair);
    const pairRuns = await until('two more client starts', () => {
      const r = readRuns(work);
      return r.length >= 3 ? r : null;
    });
    assert.deepStrictEqual(pairRuns.map((r) => r.args.join('|')).sort(), [
      'Cutting|1000005|8|Bo', 'Ligating loop|3|7|Ann', 'Peg transfer|1000004|7|Jo "Q" Näme',
    ]);

    // Binary messages come back unchanged.
    const bytes = Buffer.from([0, 1, 2, 0xff, 0x2a]);
    local.send(bytes);
    const binaryEcho = await nextMessage(local);
    assert.strictEqual(binaryEcho.isBinary, true);
    assert.ok(Buffer.from(binaryEcho.data).equals(bytes));

    // The service's site may connect; any other web page may not.
    const site = await connect(port, SITE);
    site.close();
    await assert.rejects(connect(port, 'https://evil.example'), /refused|socket hang up|ECONNRESET/);

    // A burst of refused pages, more than the log window's queue holds, and
    // a real request still starts the client.
    for (let i = 0; i < 80; ++i)
      await assert.rejects(connect(port, 'https://evil.example'), /refused|socket hang up|ECONNRESET/);
    const second = 'Cutting*+*1000002*+*7*+*Jo';
    local.send(second);
    assert.strictEqual((await nextMessage(local)).data.toString('utf8'), second);
    await until('client start after the refused pages', () => readRuns(work).length === 4);

    // A value that looks like an option starts nothing and is answered so;
    // the request after it starts as usual.
    local.send('-platformpluginpath*+*/tmp*+*7*+*Jo');
    assert.strictEqual((await nextMessage(local)).data.toString('utf8'), 'refused');
    // Two more requests, each started before the next is sent: had the
    // refused one been queued, it would have started a client too.
    let allRuns = [];
    for (const [request, taskId] of [['Cutting*+*1000006*+*7*+*Jo', '1000006'],
                                     ['Empty Task*+*0*+*0*+*Jo', '0']]) {
      local.send(request);
      assert.strictEqual((await nextMessage(local)).data.toString('utf8'), request);
      allRuns = await until('client start after the refusal', () => {
        const r = readRuns(work);
        return r.some((run) => run.args[1] === taskId) ? r : null;
      });
    }
    const starts = allRuns.map((r) => r.args.join('|')).sort();
    assert.deepStrictEqual(starts, [
      'Cutting|1000002|7|Jo', 'Cutting|1000005|8|Bo', 'Cutting|1000006|7|Jo', 'Empty Task|0|0|Jo',
      'Ligating loop|3|7|Ann', 'Peg transfer|1000004|7|Jo "Q" Näme',
    ]);

    // A flood of refused requests, more than the log window's queue holds:
    // each is answered at once and none is queued, so the good request after
    // them starts its client as soon as it would alone (the log window takes
    // its "run" at its next tick, the main window starts the client at the
    // same tick). The pause lets the last request's log line go first.
    await sleep(1200);
    const floodAnswers = nextMessages(local, 101);
    for (let i = 0; i < 100; ++i) local.send(`-platformpluginpath*+*${i}*+*7*+*Jo`);
    const good = 'Peg transfer*+*1000009*+*9*+*Cy';
    local.send(good);
    const answers = await floodAnswers;
    assert.deepStrictEqual(answers.slice(0, 100), Array(100).fill('refused'));
    assert.strictEqual(answers[100], good);
    const floodRuns = await until('client start within 2 s after the refused requests', () => {
      const r = readRuns(work);
      return r.some((run) => run.args[1] === '1000009') ? r : null;
    }, 2000);
    assert.strictEqual(floodRuns.length, 7);

    // An oversized message closes the connection with "message too big".
    const closing = closeCode(local);
    local.send('x'.repeat(64 * 1024));
    assert.strictEqual(await closing, 1009);
    console.log('tray driven by ws: all checks passed');
  } finally {
    tray.kill('SIGKILL');
    await until('tray end', () => exited, 10000).catch(() => {});
    fs.rmSync(root, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
