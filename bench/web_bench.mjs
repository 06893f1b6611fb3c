// The WebAssembly module's figures in Node: its size, the start-up (load to
// the first answer) on an empty and on a warm cache, plain and accelerated,
// and the per-solve median and mean on the same 200 random cubes.
//   node bench/web_bench.mjs [DIST] [--count N] [--seed S] [--cache DIR]
// DIST defaults to web/dist; the cache (default: a temporary directory, made
// anew) is where the tables are kept between the runs.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const [value] = args.splice(at, 2).slice(1);
  return value;
};
const count = Number(option('--count', '200'));
const seed = option('--seed', '2207');
const given = option('--cache', null);
const dist = path.resolve(args[0] ?? path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'web', 'dist'));
const cache = given ?? fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaro-web-bench-'));

const { Kelvaro } = await import(path.join(dist, 'kelvaro.js'));
const { directoryStore } = await import(path.join(dist, 'tables.js'));

const kib = (file) => fs.statSync(path.join(dist, file)).size / 1024;
console.log(`size: kelvaro.wasm ${kib('kelvaro.wasm').toFixed(1)} KiB + kelvaro.mjs ${kib('kelvaro.mjs').toFixed(1)} KiB` +
  ` = ${(kib('kelvaro.wasm') + kib('kelvaro.mjs')).toFixed(1)} KiB`);

// Load to the first answer, in milliseconds.
async function startUp(accelerate, cube) {
  const t0 = performance.now();
  const k = await Kelvaro.load({ accelerate, store: directoryStore(cache) });
  k.solve(cube);
  return { k, ms: performance.now() - t0 };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

let cubes = null;
for (const accelerate of [false, true]) {
  const name = accelerate ? 'accelerated' : 'plain';
  const probe = 'DRLUUBFBRBLURRLRUBLRDDFDLFUFUFFDBRDUBRUFLLFDDBFLUBLRBD';
  const empty = await startUp(accelerate, probe);
  const warm = await startUp(accelerate, probe);
  const k = warm.k;
  cubes ??= k.randomCubes(count, seed);
  const times = [];
  let lengths = 0;
  for (const cube of cubes) {
    const t0 = performance.now();
    lengths += k.solve(cube).length;
    times.push(performance.now() - t0);
  }
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  console.log(`${name}: start-up ${empty.ms.toFixed(0)} ms on ${given ? 'the given' : 'an empty'} cache, ` +
    `${warm.ms.toFixed(0)} ms warm; ${count} cubes (seed ${seed}): median ${median(times).toFixed(3)} ms, ` +
    `mean ${mean.toFixed(3)} ms a solve, length sum ${lengths}`);
}
if (!given) fs.rmSync(cache, { recursive: true });
