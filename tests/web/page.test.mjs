// The page in a real browser: Debian's Chromium, headless, on the page served
// by a local static server. As it opens, the page answers with the twelve
// tables while it makes the acceleration tables, then with those, and opened
// again with those at once. Cubes painted by mouse get the command line's
// solution line; a missing sticker gives "Invalid cube!", an impossible cube
// "No solution!"; a played solution ends on the solved net; a ?cube= link
// shows its cube. No console errors, and nothing loaded from elsewhere.
//   KELVARO_WEB_DIST       the built page (web/dist)
//   KELVARO_CLI            the command line to compare with
//   KELVARO_SHARED_CACHE   its tables
//   KELVARO_CHROMIUM       the browser (default /usr/bin/chromium)
//   KELVARO_WEB_ARTEFACTS  where the screenshot goes (default: a temporary directory)
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import puppeteer from 'puppeteer-core';

const dist = process.env.KELVARO_WEB_DIST;
const cli = process.env.KELVARO_CLI;
const sharedCache = process.env.KELVARO_SHARED_CACHE;
const chromium = process.env.KELVARO_CHROMIUM ?? '/usr/bin/chromium';
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaro-page-'));
const artefacts = process.env.KELVARO_WEB_ARTEFACTS ?? work;

const SOLVED = 'UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB';
// The window's documented example and its solution line.
const SCRAMBLED = 'RUURUUFFFRBBRRRRRRDDDFFDFFDLLBDDBDDBFFLLLULLULLUUBBUBB';
const SCRAMBLED_SOLUTION = "U' R' F . ";
// The palette entry of each face letter (W Y R O G B paint U D R L F B).
const ENTRY_OF_FACE = { U: 0, D: 1, R: 2, L: 3, F: 4, B: 5 };
const FACE_OF_NAME = { white: 'U', yellow: 'D', red: 'R', orange: 'L', green: 'F', blue: 'B' };
// The editor face (Left Up Right / Back Front Down) of each facelet face U R F D L B.
const FACELET_ORDER = [1, 2, 4, 5, 0, 3];

function cliSolution(cube) {
  const done = spawnSync(cli, ['solve', '--json', '--cache', sharedCache, cube], { encoding: 'utf8' });
  return JSON.parse(done.stdout).solution;
}

// The editor's sticker of each facelet.
function editorIndex(facelet) {
  return FACELET_ORDER[Math.floor(facelet / 9)] * 9 + (facelet % 9);
}

let server;
let origin;
let browser;
const problems = [];  // console errors, page errors, requests elsewhere

async function startServer() {
  server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', dist, '0'],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const found = /port (\d+)/.exec(out);
      if (found) resolve(Number(found[1]));
    });
    server.on('exit', (code) => reject(new Error(`the server ended (${code})`)));
  });
  origin = `http://127.0.0.1:${port}`;
}

// The states the page has been in, in order: which solver answered
// (data-solver), which tables were being made (data-making) and the status
// line, each change recorded as it happened.
function recordStates() {
  window.kelvaroStates = [];
  const note = () => {
    const state = `${document.body.dataset.solver ?? '-'} ${document.body.dataset.making ?? '-'} ` +
      `${document.getElementById('progress').hidden ? 'hidden' : 'progress'} ${document.getElementById('status').textContent}`;
    if (window.kelvaroStates.at(-1) !== state) window.kelvaroStates.push(state);
  };
  document.addEventListener('DOMContentLoaded', () => {
    note();
    new MutationObserver(note).observe(document.body, { attributes: true, subtree: true, childList: true, characterData: true });
  });
}

async function states(page) {
  return page.evaluate(() => window.kelvaroStates.map((s) => s.split(' ').slice(0, 3).join(' ')))
    .then((all) => all.filter((s, i) => i === 0 || s !== all[i - 1]));
}

async function openPage(query = '', viewport = { width: 1000, height: 1100 }) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(recordStates);
  await page.setViewport(viewport);
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page: ${error.message}`));
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(`${origin}/`) && !url.startsWith('data:')) problems.push(`request: ${url}`);
  });
  await page.goto(`${origin}/${query}`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 120000 });
  return page;
}

async function centre(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Paints `cube` (facelets; a "-" is left unpainted) colour by colour: the
// swatch pressed (or its key typed), then the button held down across the
// colour's stickers.
async function paint(page, cube) {
  for (const [face, entry] of Object.entries(ENTRY_OF_FACE)) {
    const stickers = [...cube].flatMap((c, i) => (c === face ? [editorIndex(i)] : []));
    if (stickers.length === 0) continue;
    if (entry % 2 === 0) {
      const swatch = await centre(page, `.swatch[data-entry="${entry}"]`);
      await page.mouse.click(swatch.x, swatch.y);
    } else {
      await page.keyboard.press(String(entry + 1));
    }
    const first = await centre(page, `.sticker[data-index="${stickers[0]}"]`);
    await page.mouse.move(first.x, first.y);
    await page.mouse.down();
    for (const sticker of stickers.slice(1)) {
      const at = await centre(page, `.sticker[data-index="${sticker}"]`);
      await page.mouse.move(at.x, at.y);
    }
    await page.mouse.up();
  }
}

async function solutionLine(page) {
  await page.$eval('#solution', (e) => { e.textContent = ''; });
  const button = await centre(page, '#solve');
  await page.mouse.click(button.x, button.y);
  await page.waitForFunction(() => document.getElementById('solution').textContent !== '');
  return page.$eval('#solution', (e) => e.textContent);
}

// The facelets the net shows, read from the stickers' labels.
async function netFacelets(page) {
  const names = await page.$$eval('.sticker', (all) => all.map((e) => e.getAttribute('aria-label').split(': ')[1]));
  return [...SOLVED].map((_, i) => FACE_OF_NAME[names[editorIndex(i)]] ?? '-').join('');
}

describe('the page in Chromium', { timeout: 600000 }, () => {
  before(async () => {
    await startServer();
    browser = await puppeteer.launch({
      executablePath: chromium,
      headless: true,
      userDataDir: path.join(work, 'profile'),
      args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--disable-extensions', '--disable-default-apps', '--metrics-recording-only',
        '--disable-features=Translate,OptimizationHints,MediaRouter'],
    });
  });

  after(async () => {
    await browser?.close();
    server?.kill();
    fs.rmSync(path.join(work, 'profile'), { recursive: true, force: true });
  });

  test('as it opens the page answers at once, making the acceleration tables meanwhile', async () => {
    const random = spawnSync(cli, ['random', '2', '--seed', '2213'], { encoding: 'utf8' }).stdout.trim().split('\n');
    // An empty cache: the twelve answer while the acceleration tables are
    // made in a second worker, under a progress bar; then those answer.
    const page = await openPage();
    assert.equal(await page.$eval('body', (e) => e.dataset.solver), 'plain');
    await paint(page, random[0]);
    assert.equal(await solutionLine(page), cliSolution(random[0]));
    await page.waitForSelector('body[data-solver="accelerated"]', { timeout: 300000 });
    assert.deepEqual(await states(page), ['- - hidden', '- tables progress', 'plain - hidden',
      'plain acceleration progress', 'accelerated - hidden']);
    assert.match(await page.$eval('#status', (e) => e.textContent),
      /^Ready in \d+ ms, 12 tables made, accelerated in \d+ ms, 3 tables made\.$/);
    await paint(page, random[1]);
    assert.equal(await solutionLine(page), cliSolution(random[1]));
    // Stored: accelerated at once, nothing made.
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.deepEqual(await states(page), ['- - hidden', 'accelerated - hidden']);
    assert.match(await page.$eval('#status', (e) => e.textContent), /^Ready in \d+ ms, accelerated\.$/);
    assert.equal(await solutionLine(page), cliSolution(random[1]));
    await page.close();
    // ?accelerate=0: the twelve alone, the acceleration tables left alone.
    const plain = await openPage('?accelerate=0');
    await paint(plain, random[0]);
    assert.equal(await solutionLine(plain), cliSolution(random[0]));
    assert.deepEqual(await states(plain), ['- - hidden', 'plain - hidden']);
    assert.match(await plain.$eval('#status', (e) => e.textContent), /^Ready in \d+ ms\.$/);
    await plain.close();
  });

  test('a damaged acceleration table is made anew while the page answers', async () => {
    const page = await openPage('?accelerate=0');
    await page.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open('kelvaro', 1);
      open.onsuccess = () => {
        const put = open.result.transaction('tables', 'readwrite').objectStore('tables')
          .put(new Uint8Array(100), 'TwistFlip_Prun');
        put.onsuccess = () => { open.result.close(); resolve(); };
        put.onerror = () => reject(put.error);
      };
      open.onerror = () => reject(open.error);
    }));
    await page.goto(`${origin}/`);
    await page.waitForSelector('body[data-solver="accelerated"]', { timeout: 300000 });
    // Whichever answered first, the acceleration tables answer in the end.
    assert.equal((await states(page)).at(-1), 'accelerated - hidden');
    assert.match(await page.$eval('#status', (e) => e.textContent), /accelerated.*, 1 table made\.$/);
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.match(await page.$eval('#status', (e) => e.textContent), /^Ready in \d+ ms, accelerated\.$/);
    await page.close();
  });

  test('painted cubes get the command line\'s solution line', async () => {
    const page = await openPage();
    const random = spawnSync(cli, ['random', '2', '--seed', '2209'], { encoding: 'utf8' }).stdout.trim().split('\n');
    for (const cube of [SCRAMBLED, ...random]) {
      await paint(page, cube);
      assert.equal(await netFacelets(page), cube);
      const counts = await page.$$eval('.count', (all) => all.map((e) => e.textContent));
      assert.deepEqual(counts, ['9', '9', '9', '9', '9', '9']);
      assert.equal(await solutionLine(page), cliSolution(cube), cube);
    }
    assert.equal(cliSolution(SCRAMBLED), SCRAMBLED_SOLUTION);
    await page.screenshot({ path: path.join(artefacts, 'web-page.png') });
    await page.close();
  });

  test('one sticker too few is an invalid cube, an impossible one has no solution', async () => {
    const page = await openPage('?accelerate=0');
    await paint(page, `${SOLVED.slice(0, 20)}-${SOLVED.slice(21)}`);
    assert.equal(await solutionLine(page), 'Invalid cube!');
    // An edge flipped in place: U8 and F2 swapped.
    await paint(page, `${SOLVED.slice(0, 7)}F${SOLVED.slice(8, 19)}U${SOLVED.slice(20)}`);
    assert.equal(await solutionLine(page), 'No solution!');
    // A tenth red: its count turns pink.
    await page.keyboard.press('3');
    const sticker = await centre(page, `.sticker[data-index="${editorIndex(0)}"]`);
    await page.mouse.click(sticker.x, sticker.y);
    assert.equal(await page.$eval('.swatch[data-entry="2"] + .count', (e) => e.textContent), '10');
    assert.ok(await page.$eval('.swatch[data-entry="2"] + .count', (e) => e.classList.contains('over')));
    assert.ok(!(await page.$eval('.swatch[data-entry="0"] + .count', (e) => e.classList.contains('over'))));
    await page.close();
  });

  test('a played solution ends on the solved net; a ?cube= link shows its cube', async () => {
    const [cube] = spawnSync(cli, ['random', '1', '--seed', '77'], { encoding: 'utf8' }).stdout.trim().split('\n');
    const page = await openPage(`?accelerate=0&cube=${cube}`);
    assert.equal(await netFacelets(page), cube);
    const text = await solutionLine(page);
    assert.equal(text, cliSolution(cube));
    const moves = text.split(' ').filter((m) => m && m !== '.');
    await page.waitForSelector('#next:not([disabled])');  // the player follows the line
    await page.click('#next');
    assert.equal(new URL(page.url()).searchParams.get('cube'),
      spawnSync(cli, ['scramble', '--from', cube, moves[0]], { encoding: 'utf8' }).stdout.trim());
    for (let i = 1; i < moves.length; ++i) await page.click('#next');
    assert.equal(await netFacelets(page), SOLVED);
    assert.equal(new URL(page.url()).searchParams.get('cube'), SOLVED);
    await page.close();
  });

  test('on a phone the net fits, a finger paints, and typed moves are shown', async () => {
    const page = await openPage('?accelerate=0', { width: 390, height: 844, hasTouch: true, isMobile: true });
    const right = await page.$$eval('.sticker', (all) => Math.max(...all.map((e) => e.getBoundingClientRect().right)));
    assert.ok(right <= 390, `the net ends at ${right}`);
    await page.keyboard.press('3');
    const from = await centre(page, '.sticker[data-index="0"]');
    const to = await centre(page, '.sticker[data-index="2"]');
    await page.touchscreen.touchStart(from.x, from.y);
    await page.touchscreen.touchMove((from.x + to.x) / 2, from.y);
    await page.touchscreen.touchMove(to.x, to.y);
    await page.touchscreen.touchEnd();
    const painted = await page.$$eval('.sticker', (all) => all.slice(0, 4).map((e) => e.getAttribute('aria-label')));
    assert.deepEqual(painted, ['Left face, sticker 1: red', 'Left face, sticker 2: red',
      'Left face, sticker 3: red', 'Left face, sticker 4: unpainted']);
    const moves = "R U R' U' F2";
    await page.type('#cube-text', moves);
    await page.click('#show');
    const expected = spawnSync(cli, ['scramble', moves], { encoding: 'utf8' }).stdout.trim();
    await page.waitForFunction((cube) => new URL(location.href).searchParams.get('cube') === cube, {}, expected);
    assert.equal(await netFacelets(page), expected);
    await page.close();
  });

  test('the tables are kept in IndexedDB, a damaged one made anew', async () => {
    const page = await openPage('?accelerate=0');
    assert.match(await page.$eval('#status', (e) => e.textContent), /^Ready in \d+ ms\.$/);
    await page.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open('kelvaro', 1);
      open.onsuccess = () => {
        const put = open.result.transaction('tables', 'readwrite').objectStore('tables')
          .put(new Uint8Array(100), 'Slice_Twist_Prun');
        put.onsuccess = () => { open.result.close(); resolve(); };
        put.onerror = () => reject(put.error);
      };
      open.onerror = () => reject(open.error);
    }));
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.match(await page.$eval('#status', (e) => e.textContent), /^Ready in \d+ ms, 1 table made\.$/);
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.match(await page.$eval('#status', (e) => e.textContent), /^Ready in \d+ ms\.$/);
    await page.close();
  });

  test('a worker ended at once after loading has kept every table it made', async () => {
    const page = await openPage('?accelerate=0');
    const sources = await page.evaluate(async () => {
      await new Promise((resolve) => { indexedDB.deleteDatabase('kelvaro').onsuccess = resolve; });
      const { Kelvaro } = await import('./kelvaro.js');
      const first = await Kelvaro.load();
      first.terminate();
      const again = await Kelvaro.load();
      again.terminate();
      return [first, again].map((k) => k.report.tables.map((t) => t.source).join(' '));
    });
    assert.deepEqual(sources, [Array(12).fill('generated').join(' '), Array(12).fill('loaded').join(' ')]);
    await page.close();
  });

  test('no console errors and nothing from outside the page\'s folder', () => {
    assert.deepEqual(problems, []);
  });
});
