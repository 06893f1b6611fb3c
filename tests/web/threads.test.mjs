// The build with threads in Debian's Chromium, headless, on its page served
// cross-origin isolated (the COOP and COEP headers, which SharedArrayBuffer
// needs): the page makes the acceleration tables on the solver's threads
// while the twelve answer, its solution line is the command line's, and
// cubes searched by all the threads together get the command line's texts.
//   KELVARO_WEB_THREADS_DIST  the built page with threads
//   KELVARO_CLI               the command line to compare with
//   KELVARO_SHARED_CACHE      its tables
//   KELVARO_CHROMIUM          the browser (default /usr/bin/chromium)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import puppeteer from 'puppeteer-core';
import { serveIsolated } from './isolated_server.mjs';

const dist = path.resolve(process.env.KELVARO_WEB_THREADS_DIST);
const cli = process.env.KELVARO_CLI;
const sharedCache = process.env.KELVARO_SHARED_CACHE;
const chromium = process.env.KELVARO_CHROMIUM ?? '/usr/bin/chromium';
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaro-threads-'));

function cliSolutions(cubes) {
  const done = spawnSync(cli, ['solve', '--json', '--cache', sharedCache], { input: `${cubes.join('\n')}\n`, encoding: 'utf8' });
  return done.stdout.trimEnd().split('\n').map((line) => JSON.parse(line).solution);
}

let server;
let origin;
let browser;
const problems = [];

describe('the build with threads in Chromium', { timeout: 600000 }, () => {
  before(async () => {
    server = await serveIsolated(dist);
    origin = server.origin;
    browser = await puppeteer.launch({
      executablePath: chromium,
      headless: true,
      userDataDir: path.join(work, 'profile'),
      args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--disable-extensions', '--disable-default-apps'],
    });
  });

  after(async () => {
    await browser?.close();
    await server?.close();
    fs.rmSync(work, { recursive: true, force: true });
  });

  test('the page makes the acceleration tables on threads and answers as the command line', async () => {
    const cubes = spawnSync(cli, ['random', '20', '--seed', '2219'], { encoding: 'utf8' }).stdout.trim().split('\n');
    const expected = cliSolutions(cubes);
    const page = await browser.newPage();
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page: ${error.message}`));
    page.on('request', (request) => {
      const url = request.url();
      if (!url.startsWith(`${origin}/`) && !url.startsWith('data:') && !url.startsWith('blob:')) problems.push(`request: ${url}`);
    });
    await page.goto(`${origin}/?cube=${cubes[0]}`);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);
    await page.waitForSelector('body[data-solver="accelerated"]', { timeout: 300000 });
    assert.match(await page.$eval('#status', (e) => e.textContent),
      /^Ready in \d+ ms, 12 tables made, accelerated in \d+ ms, 3 tables made\.$/);
    await page.click('#solve');
    await page.waitForFunction(() => document.getElementById('solution').textContent !== '');
    assert.equal(await page.$eval('#solution', (e) => e.textContent), expected[0]);
    // A solver of its own in a worker: every cube searched by all its threads.
    const answers = await page.evaluate(async (cubes) => {
      const { Kelvaro } = await import('./kelvaro.js');
      const k = await Kelvaro.load({ accelerate: true });
      const texts = await Promise.all(cubes.map((cube) => k.solve(cube, { threads: 0 }).then((a) => a.text)));
      const one = await k.solve(cubes[1]);
      k.terminate();
      return { threads: k.report.threads, sources: k.report.tables.map((t) => t.source), texts, one: one.text };
    }, cubes);
    assert.ok(answers.threads > 1, `${answers.threads} threads`);
    assert.deepEqual(answers.sources, Array(15).fill('loaded'));
    assert.deepEqual(answers.texts, expected);
    assert.equal(answers.one, expected[1]);
    await page.close();
    assert.deepEqual(problems, []);
  });
});
