// Kelvaro for JavaScript: the types of kelvaro.js.

export type Status =
  | 'solved' | 'tooShort' | 'tooLong' | 'badCharacter' | 'badCount' | 'notACube'
  | 'edgeMissing' | 'edgeFlipped' | 'cornerMissing' | 'cornerTwisted' | 'parity'
  | 'lengthLimit' | 'timeLimit' | 'depthLimit' | 'cancelled' | 'unknownMove'
  | 'badColors' | 'badOption';

export interface SolveOptions {
  /** At most this many moves in all (default 6767). */
  maxLength?: number;
  /** Give up after more than this many whole seconds (default 6767). */
  timeLimit?: number;
  /** ". " between the phase-one and phase-two moves (default true). */
  separator?: boolean;
  /** The solver's threads that search the cube together (default 1; 0: all, report.threads). The same text for every count. */
  threads?: number;
}

export interface Solution {
  /** The solution text, exactly what the command line prints; "" unless solved. */
  text: string;
  /** The moves of the text, one a move ("R2"), no separator. */
  moves: string[];
  length: number;
  phase1Length: number;
  status: Status;
  /** Why there is no solution, in words; "" when solved. */
  reason: string;
  nanoseconds: number;
}

/** A text, or why there is none. */
export interface TextResult {
  text: string | null;
  status: Status;
  error: string;
}

export interface Verification {
  status: Status;
  /** The moves leave the solved cube. */
  solves: boolean;
  /** The facelet string the moves leave. */
  cube: string;
  error: string;
}

export interface TableReport {
  name: string;
  bytes: number;
  source: 'loaded' | 'generated' | 'regenerated';
  /** Made and written to the store. */
  saved: boolean;
  acceleration: boolean;
  milliseconds: number;
}

export interface PreparationReport {
  tables: TableReport[];
  milliseconds: number;
  /** The threads the solver may use, the caller's included: 1 but in a build with threads. */
  threads: number;
  /** Where the tables are kept: a directory, "IndexedDB kelvaro", or null. */
  store: string | null;
}

/** Where the tables are kept between runs. */
export interface TableStore {
  where: string;
  list(): string[] | Promise<string[]>;
  read(names: string[]): Map<string, Uint8Array> | Promise<Map<string, Uint8Array>>;
  write(name: string, bytes: Uint8Array): boolean | Promise<boolean>;
  /** Called after a load that opened the store itself (the default one). */
  close?(): void;
}

export interface LoadOptions {
  /** Also the acceleration tables: the same answers, faster. */
  accelerate?: boolean;
  /** The tables' store (default: the user's cache directory in Node, IndexedDB in a browser; null: none). */
  store?: TableStore | Promise<TableStore> | null;
  /** The tables' generation: the share done (0 to 1) of the table named. */
  onProgress?: (fraction: number, table: string) => void;
  /** The cache's notices (kind 0) and warnings (kind 1), final newline included. */
  onMessage?: (kind: number, text: string) => void;
  /** The module's .wasm bytes, when they are not beside kelvaro.js. */
  wasmBinary?: ArrayBuffer | Uint8Array;
  /** On a page's main thread: false to solve on it instead of in a worker. */
  worker?: boolean;
}

/** The methods of a solver, each returning a promise of its answer. */
export interface KelvaroAsync {
  readonly report: PreparationReport;
  readonly version: string;
  readonly accelerated: boolean;
  solve(facelets: string, options?: SolveOptions): Promise<Solution>;
  rejectionReason(facelets: string): Promise<string | null>;
  scramble(moves: string, from?: string): Promise<TextResult>;
  invert(moves: string): Promise<TextResult>;
  pattern(start: string, goal: string): Promise<TextResult>;
  verify(facelets: string, moves: string): Promise<Verification>;
  moveList(moves: string): Promise<string[] | null>;
  fromColors(stickers: string): Promise<TextResult>;
  randomCubes(count: number, seed?: number | bigint | string): Promise<string[]>;
  /** A solver in a Web Worker: ends the worker at once, refusing the calls still waiting. */
  terminate?(): void;
  /** A solver in a Web Worker: ends the worker once the calls made so far are answered. */
  close?(): void;
}

/** A solver in this thread (Node, a worker): every method answers at once. */
export class Kelvaro {
  /** In Node and in workers a Kelvaro; on a page's main thread a solver in a Web Worker. */
  static load(options?: LoadOptions): Promise<Kelvaro | KelvaroAsync>;
  /** Always a Kelvaro, in this thread. */
  static loadHere(options?: LoadOptions): Promise<Kelvaro>;
  readonly report: PreparationReport;
  readonly version: string;
  readonly accelerated: boolean;
  readonly promises: KelvaroAsync;
  solve(facelets: string, options?: SolveOptions): Solution;
  rejectionReason(facelets: string): string | null;
  scramble(moves: string, from?: string): TextResult;
  invert(moves: string): TextResult;
  pattern(start: string, goal: string): TextResult;
  verify(facelets: string, moves: string): Verification;
  moveList(moves: string): string[] | null;
  fromColors(stickers: string): TextResult;
  randomCubes(count: number, seed?: number | bigint | string): string[];
}

export default Kelvaro;
export const SOLVED_CUBE: string;
export const NO_SOLUTION: string;
export const DEFAULT_MAX_LENGTH: number;
export const DEFAULT_TIME_LIMIT: number;
/** The most threads a solve may be given. */
export const MAX_THREADS: number;
/** The names of the methods every solver offers. */
export const METHODS: readonly string[];
/** The cache files of the acceleration tables. */
export const ACCELERATION_TABLES: readonly string[];
/** $KELVARO_CACHE, else $XDG_CACHE_HOME/kelvaro, else ~/.cache/kelvaro, else "cache". */
export function userCacheDir(env?: Record<string, string | undefined>): string;
