// Kelvaro for JavaScript: the cube solver compiled to WebAssembly, with the
// library's interface. In Node and inside a worker, Kelvaro.load() gives an
// object whose methods answer at once (and, under .promises, the same
// methods returning promises); on a page's main thread it gives the
// promise-based interface of a solver that runs in a Web Worker, so that the
// page never waits for a solve.
import createKelvaroModule from './kelvaro.mjs';
import { ACCELERATION_TABLES, defaultStore, isNode } from './tables.js';

export { ACCELERATION_TABLES, userCacheDir } from './tables.js';

const isPage = !isNode && typeof window === 'object' && typeof document === 'object';

// The directory of the module's own file system that the solver's cache is in.
const MODULE_CACHE = '/kelvaro-cache';

export const SOLVED_CUBE = 'UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB';
export const NO_SOLUTION = 'No solution!';
export const DEFAULT_MAX_LENGTH = 6767;
export const DEFAULT_TIME_LIMIT = 6767;
export const MAX_THREADS = 1024;

const encoder = new TextEncoder();

// The methods that a solver offers, in each interface.
export const METHODS = ['solve', 'scramble', 'invert', 'pattern', 'randomCubes', 'rejectionReason',
  'verify', 'moveList', 'fromColors'];

function int32(value, fallback, name) {
  if (value === undefined) return fallback;
  if (!Number.isInteger(value) || value < -(2 ** 31) || value >= 2 ** 31)
    throw new RangeError(`${name} must be a whole number from -2147483648 to 2147483647, not ${value}`);
  return value;
}

function seedText(seed) {
  if (seed === undefined) {
    const words = new Uint32Array(2);
    globalThis.crypto.getRandomValues(words);
    return ((BigInt(words[0]) << 32n) | BigInt(words[1])).toString();
  }
  const value = BigInt(seed);
  if (value < 0n || value >= 1n << 64n) throw new RangeError(`seed must be from 0 to 2^64-1, not ${seed}`);
  return value.toString();
}

// A solver in this thread: every method answers at once.
export class Kelvaro {
  #module;

  constructor(module, report) {
    this.#module = module;
    // What opening found and did: each table loaded from the store, generated
    // or regenerated (the stored one was damaged), and whether it was saved.
    this.report = report;
    this.accelerated = report.tables.some((t) => t.acceleration);
    this.version = this.#call('version');
    const self = this;
    // The same methods, each returning a promise of its answer.
    this.promises = Object.fromEntries(METHODS.map((m) => [m, async (...a) => self[m](...a)]));
  }

  // Loads the module and opens its solver: tables restored from `store` (a
  // directory in Node, IndexedDB in a browser; null for none), checked,
  // made where missing or damaged and saved back there. On a page's main
  // thread the solver runs in a worker and the methods return promises.
  static async load(options = {}) {
    if (isPage && options.worker !== false) {
      const { KelvaroWorker } = await import('./kelvaro-worker.js');
      return KelvaroWorker.load(options);
    }
    return Kelvaro.loadHere(options);
  }

  // Loads the module into this thread, whatever the thread.
  static async loadHere({ accelerate = false, store, onProgress, onMessage, wasmBinary } = {}) {
    const settings = {
      onProgress: (fraction, table) => onProgress?.(fraction, table),
      onMessage: (kind, text) => onMessage?.(kind, text),
    };
    if (wasmBinary) {
      settings.wasmBinary = wasmBinary;
    } else if (isNode) {
      const fs = await import('node:fs');
      settings.wasmBinary = fs.readFileSync(new URL('./kelvaro.wasm', import.meta.url));
    } else {
      settings.locateFile = (file) => new URL(file, import.meta.url).href;
    }
    // The stored tables are read while the module compiles.
    const compiling = createKelvaroModule(settings);
    compiling.catch(() => {});  // a failed read below is the load's failure
    const tables = await (store === undefined ? defaultStore() : store);
    let stored = new Map();
    if (tables) {
      const names = (await tables.list()).filter((n) => accelerate || !ACCELERATION_TABLES.includes(n));
      stored = await tables.read(names);
    }
    const module = await compiling;
    module.FS.mkdir(MODULE_CACHE);
    // The file system keeps the bytes read rather than a copy of them.
    for (const [name, bytes] of stored) module.FS.writeFile(`${MODULE_CACHE}/${name}`, bytes, { canOwn: true });
    put(module, 0, MODULE_CACHE);
    const report = JSON.parse(module.UTF8ToString(module._kw_open(accelerate ? 1 : 0)));
    // The files have served: the solver keeps its tables in its memory.
    // Those it made go to the store.
    for (const table of report.tables) {
      const file = `${MODULE_CACHE}/${table.name}`;
      if (table.saved && tables) table.saved = await tables.write(table.name, module.FS.readFile(file));
      else if (table.saved) table.saved = false;
      try { module.FS.unlink(file); } catch { /* never written */ }
    }
    // The store opened here is closed (a store given is the caller's).
    if (store === undefined) tables?.close?.();
    report.store = tables ? tables.where : null;
    return new Kelvaro(module, report);
  }

  #call(name, ...args) {
    return JSON.parse(this.#module.UTF8ToString(this.#module[`_kw_${name}`](...args)));
  }

  #input(which, text) {
    if (typeof text !== 'string') throw new TypeError(`expected a string, not ${typeof text}`);
    put(this.#module, which, text);
  }

  // Solves one cube: {text, moves, length, status, reason}, with the text
  // exactly what the command line prints, and status "solved" or why not.
  // With threads (a build with threads, on a cross-origin isolated page),
  // the cube is searched by that many of the solver's threads together (0:
  // all of them, report.threads); the text is the same for every count.
  solve(facelets, { maxLength, timeLimit, separator = true, threads = 1 } = {}) {
    if (!Number.isInteger(threads) || threads < 0 || threads > MAX_THREADS)
      throw new RangeError(`threads must be a whole number from 0 to ${MAX_THREADS}, not ${threads}`);
    this.#input(0, facelets);
    return this.#call('solve', int32(maxLength, DEFAULT_MAX_LENGTH, 'maxLength'),
      int32(timeLimit, DEFAULT_TIME_LIMIT, 'timeLimit'), separator ? 1 : 0, threads);
  }

  // Why `facelets` is no possible cube, or null when it is one.
  rejectionReason(facelets) {
    this.#input(0, facelets);
    return this.#call('rejection_reason');
  }

  // The cube `from` (solved by default) after `moves`: {text, status, error}.
  scramble(moves, from = SOLVED_CUBE) {
    this.#input(0, moves);
    this.#input(1, from);
    return this.#call('scramble');
  }

  // The inverse of a move sequence: {text, status, error}.
  invert(moves) {
    this.#input(0, moves);
    return this.#call('invert');
  }

  // The cube whose solution turns `start` into `goal`: {text, status, error}.
  pattern(start, goal) {
    this.#input(0, start);
    this.#input(1, goal);
    return this.#call('pattern');
  }

  // Whether `moves` solve `facelets`: {status, solves, cube, error}.
  verify(facelets, moves) {
    this.#input(0, facelets);
    this.#input(1, moves);
    return this.#call('verify');
  }

  // The moves of a sequence or a solution text ("R", "R2", "R'"), or null.
  moveList(moves) {
    this.#input(0, moves);
    return this.#call('move_list');
  }

  // A facelet string from six distinct sticker symbols: {text, status, error}.
  fromColors(stickers) {
    this.#input(0, stickers);
    return this.#call('from_colors');
  }

  // The first `count` random cubes of a seed (a number, a bigint or its
  // decimal text; a fresh one when none is given), those of
  // `kelvaro-cli random COUNT --seed SEED`.
  randomCubes(count, seed) {
    if (!Number.isInteger(count) || count < 0) throw new RangeError(`count must be a whole number, not ${count}`);
    this.#input(0, seedText(seed));
    return this.#call('random_cubes', count);
  }
}

function put(module, which, text) {
  const bytes = encoder.encode(text);
  module.HEAPU8.set(bytes, module._kw_input(which, bytes.length));
}

export default Kelvaro;
