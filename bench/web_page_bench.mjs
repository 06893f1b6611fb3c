// The module's figures in Debian's Chromium, headless, on the page served
// from a local static server:
// - start-up (load to the first answer) on the cache the page has made and
//   then warm, plain and accelerated;
// - a bare worker's round trip, answering at once and after 1 ms of work;
// - the page as it opens on an empty cache (the twelve answer while the
//   acceleration tables are made, then those) and opened again;
// - the per-solve median of the same random cubes as bench/web_bench.mjs,
//   three ways: a call from the page to its worker and back, the call timed
//   inside a worker, and the solver's own time;
// - the editor: from the press of "Solve Cube" to the solution line in the
//   page, and to the next frame, for cubes shown with the tables ready;
// - the frames the page draws while a long solve runs in the worker, and
//   while the editor solves cube after cube.
// The server sends the cross-origin isolation headers, without which
// Chromium rounds performance.now() to 0.1 ms.
//   node bench/web_page_bench.mjs [DIST] [--count N] [--seed S] [--editor N]
// Needs puppeteer-core: npm ci --prefix tests/web.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { serveIsolated } from '../tests/web/isolated_server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(here, '..', 'tests', 'web', 'package.json'))('puppeteer-core');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at < 0 ? fallback : args.splice(at, 2)[1];
};
const count = Number(option('--count', '200'));
const seed = option('--seed', '2207');
const editorCubes = Number(option('--editor', '100'));
const dist = path.resolve(args[0] ?? path.join(here, '..', 'web', 'dist'));
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaro-page-bench-'));

const server = await serveIsolated(dist);
const { origin } = server;

const browser = await puppeteer.launch({
  executablePath: process.env.KELVARO_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  userDataDir: profile,
  args: ['--no-sandbox', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
});
const ms = (x) => `${x.toFixed(3)} ms`;
// What the functions run in the pages share.
function helpers() {
  window.median = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
  };
  window.quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];
  // The intervals between the frames drawn until `done` settles.
  window.frames = async (done) => {
    const intervals = [];
    let last = null;
    let running = true;
    const tick = (now) => {
      if (last !== null) intervals.push(now - last);
      last = now;
      if (running) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    const result = await done;
    running = false;
    return { result, intervals };
  };
  // When the page first answered and when with the acceleration tables,
  // from the start of its navigation.
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => {
      window.readyAt ??= document.body.dataset.ready ? performance.now() : undefined;
      window.acceleratedAt ??= document.body.dataset.solver === 'accelerated' ? performance.now() : undefined;
    }).observe(document.body, { attributes: true });
  });
}

try {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(helpers);
  await page.goto(`${origin}/?accelerate=0`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 300000 });
  console.log(`cross-origin isolated: ${await page.evaluate(() => crossOriginIsolated)}`);
  for (const accelerate of [false, true]) {
    const figures = await page.evaluate(async (accelerate, count, seed) => {
      const { Kelvaro } = await import('./kelvaro.js');
      // Each start-up in a worker of its own: the first on the cache the
      // page has made (the twelve tables), then warm.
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
      const trip = [];
      const own = [];
      let lengths = 0;
      for (const cube of cubes) {
        const t0 = performance.now();
        const answer = await warm.k.solve(cube);
        trip.push(performance.now() - t0);
        own.push(answer.nanoseconds / 1e6);
        lengths += answer.length;
      }
      warm.k.terminate();
      // The same solves timed inside a worker, each call as in Node.
      const source = `import { Kelvaro } from '${new URL('./kelvaro.js', location.href)}';
        onmessage = async ({ data }) => {
          const k = await Kelvaro.load({ accelerate: data.accelerate });
          const times = data.cubes.map((cube) => {
            const t0 = performance.now();
            k.solve(cube);
            return performance.now() - t0;
          });
          postMessage(times);
        };`;
      const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
      const worker = new Worker(url, { type: 'module' });
      const inside = await new Promise((resolve, reject) => {
        worker.onmessage = ({ data }) => resolve(data);
        worker.onerror = (event) => reject(new Error(event.message));
        worker.postMessage({ accelerate, cubes });
      });
      worker.terminate();
      URL.revokeObjectURL(url);
      return { first: first.ms, warm: warm.ms, trip: median(trip), inside: median(inside), own: median(own),
        lengths };
    }, accelerate, count, seed);
    console.log(`${accelerate ? 'accelerated' : 'plain'}: start-up ${figures.first.toFixed(0)} ms first, ` +
      `${figures.warm.toFixed(0)} ms warm; ${count} cubes (seed ${seed}), median a solve: ` +
      `${ms(figures.trip)} page to worker and back, ${ms(figures.inside)} timed in the worker, ` +
      `${ms(figures.own)} the solver's own; length sum ${figures.lengths}`);
  }

  // The floor of a round trip: a bare worker that answers a message at once
  // or after 1 ms of work, the page waiting meanwhile.
  const echo = await page.evaluate(async () => {
    const source = `onmessage = ({ data }) => {
      const t = performance.now() + data;
      while (performance.now() < t);
      postMessage(data);
    };`;
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    const worker = new Worker(url);
    const call = (work) => new Promise((resolve) => { worker.onmessage = resolve; worker.postMessage(work); });
    const figures = [];
    for (const work of [0, 1]) {
      for (let i = 0; i < 20; ++i) await call(work);
      const trips = [];
      for (let i = 0; i < 200; ++i) {
        const t0 = performance.now();
        await call(work);
        trips.push(performance.now() - t0 - work);
      }
      figures.push(median(trips));
    }
    worker.terminate();
    URL.revokeObjectURL(url);
    return figures;
  });
  console.log(`a bare worker's round trip beyond its work, median of 200: ${ms(echo[0])} answering at once, ` +
    `${ms(echo[1])} after 1 ms of work`);

  // The page as it opens, on an empty cache and then again.
  await page.evaluate(() => new Promise((resolve) => {
    const deletion = indexedDB.deleteDatabase('kelvaro');
    deletion.onsuccess = deletion.onerror = resolve;
  }));
  const opening = await browser.newPage();
  await opening.evaluateOnNewDocument(helpers);
  await opening.goto(`${origin}/`);
  await opening.waitForSelector('body[data-solver="accelerated"]', { timeout: 300000 });
  const empty = await opening.evaluate(() => [readyAt, acceleratedAt, document.getElementById('status').textContent]);
  await opening.reload();
  await opening.waitForSelector('body[data-ready="true"]', { timeout: 300000 });
  const again = await opening.evaluate(() => [readyAt, document.body.dataset.solver, document.getElementById('status').textContent]);
  await opening.close();
  console.log(`the page as it opens, empty cache: answering after ${empty[0].toFixed(0)} ms, accelerated after ` +
    `${(empty[1] / 1000).toFixed(1)} s ("${empty[2]}"); opened again: answering (${again[1]}) after ` +
    `${again[0].toFixed(0)} ms ("${again[2]}")`);

  // The editor, as a user meets it: a cube shown and drawn, "Solve Cube"
  // pressed, the solution line in the page; and the frames drawn meanwhile.
  // The page as it opens (accelerated: the acceleration tables are stored)
  // and with ?accelerate=0.
  for (const query of ['', '?accelerate=0']) {
    const editorPage = await browser.newPage();
    await editorPage.evaluateOnNewDocument(helpers);
    await editorPage.goto(`${origin}/${query}`);
    await editorPage.waitForSelector('body[data-ready="true"]', { timeout: 300000 });
    const editor = await editorPage.evaluate(async (count, seed) => {
      const { Kelvaro } = await import('./kelvaro.js');
      const k = await Kelvaro.load();
      const cubes = await k.randomCubes(count, seed);
      k.terminate();
      const $ = (id) => document.getElementById(id);
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      const toLine = [];
      const toFrame = [];
      const solveAll = async () => {
        for (const cube of cubes) {
          $('cube-text').value = cube;
          $('show').click();
          // Pressed as a user would, after the frame that shows the cube.
          await frame();
          await new Promise((resolve) => setTimeout(resolve));
          const shown = new Promise((resolve) => {
            new MutationObserver((_, observer) => {
              if ($('solution').textContent === '') return;
              observer.disconnect();
              resolve(performance.now());
            }).observe($('solution'), { childList: true, characterData: true, subtree: true });
          });
          const t0 = performance.now();
          $('solve').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0, isPrimary: true }));
          const t1 = await shown;
          const t2 = await frame();
          toLine.push(t1 - t0);
          toFrame.push(t2 - t0);
        }
      };
      await frame();
      const { intervals } = await frames(solveAll());
      return { line: [median(toLine), quantile(toLine, 0.9), Math.max(...toLine)],
        frame: [median(toFrame), quantile(toFrame, 0.9), Math.max(...toFrame)],
        within: toLine.filter((t) => t <= 1000 / 60).length,
        intervals: [intervals.length, median(intervals), Math.max(...intervals)] };
    }, editorCubes, seed);
    await editorPage.close();
    console.log(`editor${query ? ` (${query})` : ''}, ${editorCubes} cubes (seed ${seed}) shown, drawn and ` +
      `solved, tables ready: press to solution line median ${ms(editor.line[0])}, 90% ${ms(editor.line[1])}, ` +
      `max ${ms(editor.line[2])} (${editor.within} within 16.7 ms); to the next frame median ` +
      `${ms(editor.frame[0])}, 90% ${ms(editor.frame[1])}, max ${ms(editor.frame[2])}; ` +
      `${editor.intervals[0]} frames meanwhile, median interval ${ms(editor.intervals[1])}, ` +
      `longest ${ms(editor.intervals[2])}`);
  }

  // A solve that runs for seconds in a worker (no solution within 16 moves,
  // stopped by its time limit) while the page counts its frames.
  const long = await page.evaluate(async () => {
    const { Kelvaro } = await import('./kelvaro.js');
    const k = await Kelvaro.load();
    const [cube] = await k.randomCubes(1, 5);
    const t0 = performance.now();
    const { result, intervals } = await frames(k.solve(cube, { maxLength: 16, timeLimit: 2 }));
    const seconds = (performance.now() - t0) / 1000;
    k.terminate();
    return { status: result.status, seconds, intervals: [intervals.length, median(intervals),
      Math.max(...intervals), intervals.filter((t) => t > 1.5 * 1000 / 60).length] };
  });
  console.log(`a long solve in the worker (${long.status} after ${long.seconds.toFixed(1)} s): ` +
    `${(long.intervals[0] / long.seconds).toFixed(1)} frames a second, median interval ${ms(long.intervals[1])}, ` +
    `longest ${ms(long.intervals[2])}, ${long.intervals[3]} longer than 25 ms`);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
