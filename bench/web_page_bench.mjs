// The module's figures in Debian's Chromium, headless, on the page served
// from a local static server: start-up (load to the first answer) on an
// empty and on a warm IndexedDB cache, and the per-solve median of the same
// random cubes as bench/web_bench.mjs, each solve a call to the page's
// worker and back, plain and accelerated.
//   node bench/web_page_bench.mjs [DIST] [--count N] [--seed S]
// Needs puppeteer-core: npm ci --prefix tests/web.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(here, '..', 'tests', 'web', 'package.json'))('puppeteer-core');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at < 0 ? fallback : args.splice(at, 2)[1];
};
const count = Number(option('--count', '200'));
const seed = option('--seed', '2207');
const dist = path.resolve(args[0] ?? path.join(here, '..', 'web', 'dist'));
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaro-page-bench-'));

const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', dist, '0'],
  { stdio: ['ignore', 'pipe', 'ignore'] });
const port = await new Promise((resolve) => {
  let out = '';
  server.stdout.on('data', (chunk) => {
    out += chunk;
    const found = /port (\d+)/.exec(out);
    if (found) resolve(found[1]);
  });
});
const browser = await puppeteer.launch({
  executablePath: process.env.KELVARO_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  userDataDir: profile,
  args: ['--no-sandbox', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
});
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 300000 });
  for (const accelerate of [false, true]) {
    // Each start-up in a worker of its own: the first on the cache the page
    // has made (the twelve tables), then warm.
    const figures = await page.evaluate(async (accelerate, count, seed) => {
      const { Kelvaro } = await import('./kelvaro.js');
      const startUp = async () => {
        const t0 = performance.now();
        const k = await Kelvaro.load({ accelerate });
        await k.solve('DRLUUBFBRBLURRLRUBLRDDFDLFUFUFFDBRDUBRUFLLFDDBFLUBLRBD');
        return { k, ms: performance.now() - t0 };
      };
      const first = await startUp();
      first.k.terminate();
      const warm = await startUp();
      const cubes = await warm.k.randomCubes(count, seed);
      const times = [];
      let lengths = 0;
      for (const cube of cubes) {
        const t0 = performance.now();
        lengths += (await warm.k.solve(cube)).length;
        times.push(performance.now() - t0);
      }
      warm.k.terminate();
      times.sort((a, b) => a - b);
      return { first: first.ms, warm: warm.ms, median: times[Math.floor(times.length / 2)], lengths };
    }, accelerate, count, seed);
    console.log(`${accelerate ? 'accelerated' : 'plain'}: start-up ${figures.first.toFixed(0)} ms first, ` +
      `${figures.warm.toFixed(0)} ms warm; ${count} cubes (seed ${seed}): median ${figures.median.toFixed(3)} ms ` +
      `a solve, length sum ${figures.lengths}`);
  }
} finally {
  await browser.close();
  server.kill();
  fs.rmSync(profile, { recursive: true, force: true });
}
