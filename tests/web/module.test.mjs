// The WebAssembly module against the command line: the same solution texts
// byte for byte (plain and accelerated), the same rejection reasons, the same
// move texts, and the table cache kept as the desktop keeps it (a damaged
// table made anew and written back, the same bytes as the command line's).
//   KELVARO_WEB_DIST      the built module (web/dist)
//   KELVARO_CLI           the command line to compare with
//   KELVARO_SHARED_CACHE  a cache with every table, the acceleration ones too
//   KELVARO_WEB_CUBES     "DEFAULT,SHORT": how many random cubes to compare
//                         at the default limits and at maxLength 21
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { before, describe, test } from 'node:test';

const dist = process.env.KELVARO_WEB_DIST;
const cli = process.env.KELVARO_CLI;
const sharedCache = process.env.KELVARO_SHARED_CACHE;
const [defaultCount, shortCount] = (process.env.KELVARO_WEB_CUBES ?? '1000,200').split(',').map(Number);
const { Kelvaro, ACCELERATION_TABLES, userCacheDir, SOLVED_CUBE } = await import(path.join(dist, 'kelvaro.js'));
const { directoryStore } = await import(path.join(dist, 'tables.js'));

// The command line's standard output (it fails when an input has no solution).
function run(args, input) {
  const done = spawnSync(cli, args, { input, encoding: 'utf8', maxBuffer: 1 << 28 });
  assert.equal(done.error, undefined);
  return done.stdout;
}

// The command line's JSON answers for each input, as arguments or lines.
function cliAnswers(cubes, args = []) {
  return run(['solve', '--json', '--cache', sharedCache, ...args], cubes.join('\n') + '\n')
    .trimEnd().split('\n').map((line) => JSON.parse(line));
}

function temporaryDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaro-web-'));
}

const SOLVED = SOLVED_CUBE;
const withStickers = (changes) =>
  [...SOLVED].map((c, i) => changes[i] ?? c).join('');

// Texts that are no cube, one for each check and for the characters that
// are counted and named (the JavaScript strings are sent as UTF-8).
const BAD_INPUTS = [
  'UUU',
  SOLVED + 'U',
  withStickers({ 4: 'X' }),
  withStickers({ 0: 'R' }),
  withStickers({ 4: 'R', 13: 'U' }),
  withStickers({ 7: 'F', 19: 'U' }),
  withStickers({ 10: 'F', 19: 'R' }),
  withStickers({ 8: 'F', 9: 'U', 20: 'R' }),
  withStickers({ 5: 'B', 46: 'U', 3: 'L', 37: 'U' }),
  'UUUé' + SOLVED.slice(4),
  SOLVED.slice(0, 53) + 'é',
  'ŭ',
  SOLVED + '☺',
  SOLVED.toLowerCase(),
  SOLVED.slice(0, 4) + ' ' + SOLVED.slice(5),
];

describe('the module in Node', () => {
  let plain;
  let accelerated;
  let cubes;

  before(async () => {
    plain = await Kelvaro.load({ store: null });
    accelerated = await Kelvaro.load({ accelerate: true, store: directoryStore(sharedCache) });
    cubes = run(['random', String(defaultCount), '--seed', '2207']).trimEnd().split('\n');
  });

  test('solution texts equal the command line\'s at the default limits', () => {
    const expected = cliAnswers(cubes);
    // The tables a plain load leaves in the store are the others.
    assert.deepEqual(accelerated.report.tables.filter((t) => t.acceleration).map((t) => t.name),
      ACCELERATION_TABLES);
    assert.ok(accelerated.report.tables.every((t) => t.source === 'loaded'));
    for (const [i, cube] of cubes.entries()) {
      for (const solver of [plain, accelerated]) {
        const answer = solver.solve(cube);
        assert.equal(answer.text, expected[i].solution, `cube ${cube}`);
        assert.deepEqual(answer.moves, expected[i].moves);
        assert.equal(answer.length, expected[i].length);
        assert.equal(answer.status, 'solved');
      }
    }
  });

  test('solution texts equal the command line\'s at maxLength 21, without the separator', () => {
    const some = cubes.slice(0, shortCount);
    const expected = cliAnswers(some, ['--max-length', '21', '--no-separator']);
    for (const [i, cube] of some.entries()) {
      const answer = accelerated.solve(cube, { maxLength: 21, separator: false });
      assert.equal(answer.text, expected[i].solution ?? '', `cube ${cube}`);
      assert.equal(plain.solve(cube, { maxLength: 21, separator: false }).text, answer.text);
    }
    // A build without threads has one: all of them is that one.
    assert.equal(accelerated.report.threads, 1);
    assert.equal(accelerated.solve(some[0], { maxLength: 21, separator: false, threads: 0 }).text,
      expected[0].solution ?? '');
  });

  test('a cube without a solution within the limits says why', () => {
    const [expected] = cliAnswers([cubes[0]], ['--max-length', '5']);
    const answer = plain.solve(cubes[0], { maxLength: 5 });
    assert.equal(answer.status, 'lengthLimit');
    assert.equal(answer.reason, expected.reason);
    assert.equal(answer.text, '');
  });

  test('rejection reasons equal the command line\'s', () => {
    const expected = run(['solve', '--json', '--cache', sharedCache, ...BAD_INPUTS])
      .trimEnd().split('\n').map((line) => JSON.parse(line));
    assert.equal(expected.length, BAD_INPUTS.length);
    for (const [i, text] of BAD_INPUTS.entries()) {
      const reason = plain.rejectionReason(text);
      assert.equal(reason, expected[i].reason, JSON.stringify(text));
      const answer = plain.solve(text);
      assert.equal(answer.reason, reason);
      assert.notEqual(answer.status, 'solved');
    }
    assert.equal(plain.rejectionReason(cubes[0]), null);
    // The command line skips an empty argument as white space.
    assert.equal(plain.rejectionReason(''), 'the facelet string has 0 characters; it needs 54');
  });

  test('moves, inverses, patterns and random cubes equal the command line\'s', () => {
    const moves = "R U2 F' L D2 B' U R' F2";
    assert.equal(plain.scramble(moves).text, run(['scramble', moves]).trim());
    assert.equal(plain.scramble("RU2F'LD2B'UR'F2").text, plain.scramble(moves).text);
    assert.deepEqual(plain.scramble('R X'), { text: null, status: 'unknownMove', error: 'unknown move "X"' });
    assert.equal(plain.invert(moves).text, "F2 R U' B D2 L' F U2 R'");
    assert.deepEqual(plain.randomCubes(5, 2207), cubes.slice(0, 5));
    assert.deepEqual(plain.randomCubes(3, 2207n), plain.randomCubes(3, '2207'));
    assert.equal(plain.randomCubes(2).length, 2);
    const solution = plain.solve(cubes[1]);
    const verified = plain.verify(cubes[1], solution.text);
    assert.deepEqual(verified, { status: 'solved', solves: true, cube: SOLVED, error: '' });
    assert.equal(plain.verify(cubes[1], 'R').solves, false);
    assert.deepEqual(plain.moveList(solution.text), solution.moves);
    assert.equal(plain.moveList('R Q'), null);
    const pattern = plain.pattern(SOLVED, cubes[2]);
    assert.equal(pattern.text, run(['pattern', SOLVED, cubes[2]]).trim());
    assert.equal(plain.fromColors(SOLVED.replaceAll('U', 'W')).text, SOLVED);
  });

  test('the promise-based methods give the same answers', async () => {
    assert.deepEqual((await plain.promises.solve(cubes[3])).text, plain.solve(cubes[3]).text);
    assert.equal(await plain.promises.rejectionReason('UUU'), plain.rejectionReason('UUU'));
  });

  test('bad options are refused in words', () => {
    assert.throws(() => plain.solve(cubes[0], { maxLength: 1.5 }), RangeError);
    assert.throws(() => plain.solve(cubes[0], { timeLimit: 2 ** 31 }), RangeError);
    assert.throws(() => plain.solve(42), TypeError);
    assert.throws(() => plain.randomCubes(1, -1), RangeError);
    for (const threads of [-1, 1.5, 1025]) assert.throws(() => plain.solve(cubes[0], { threads }), RangeError);
  });
});

// A page downloads the module before its first answer: it stays within
// 400 KB before compression (a library that pulls in a large part of the C++
// runtime, such as its streams, grows it by a quarter).
test('kelvaro.wasm and kelvaro.mjs take at most 400 KB together', () => {
  const bytes = ['kelvaro.wasm', 'kelvaro.mjs']
    .reduce((sum, name) => sum + fs.statSync(path.join(dist, name)).size, 0);
  assert.ok(bytes <= 400 * 1000, `${bytes} bytes`);
});

describe('the tables\' cache', () => {
  test('made tables are saved, loaded next time, and the same bytes as the command line\'s', async () => {
    const dir = temporaryDir();
    const first = await Kelvaro.load({ store: directoryStore(dir) });
    assert.ok(first.report.tables.every((t) => t.source === 'generated' && t.saved));
    assert.equal(first.report.store, dir);
    const names = first.report.tables.map((t) => t.name).sort();
    assert.deepEqual(fs.readdirSync(dir).sort(), names);
    for (const name of names)
      assert.ok(fs.readFileSync(path.join(dir, name)).equals(fs.readFileSync(path.join(sharedCache, name))), name);
    const again = await Kelvaro.load({ store: directoryStore(dir) });
    assert.ok(again.report.tables.every((t) => t.source === 'loaded' && !t.saved));
    fs.rmSync(dir, { recursive: true });
  });

  test('a damaged or truncated table is made anew and written back', async () => {
    const dir = temporaryDir();
    for (const name of fs.readdirSync(sharedCache)) {
      if (!name.startsWith('.') && !ACCELERATION_TABLES.includes(name))
        fs.copyFileSync(path.join(sharedCache, name), path.join(dir, name));
    }
    const flipped = fs.readFileSync(path.join(dir, 'twistMove'));
    flipped[1000] ^= 0x10;
    fs.writeFileSync(path.join(dir, 'twistMove'), flipped);
    fs.truncateSync(path.join(dir, 'Slice_Flip_Prun'), 100);
    const notices = [];
    const k = await Kelvaro.load({
      store: directoryStore(dir),
      onMessage: (kind, text) => notices.push(text),
    });
    const source = Object.fromEntries(k.report.tables.map((t) => [t.name, t.source]));
    assert.equal(source.twistMove, 'regenerated');
    assert.equal(source.Slice_Flip_Prun, 'regenerated');
    assert.equal(source.flipMove, 'loaded');
    assert.ok(notices.some((n) => /twistMove is damaged\. Recalculating\.\n$/.test(n)), notices.join(''));
    for (const name of ['twistMove', 'Slice_Flip_Prun'])
      assert.ok(fs.readFileSync(path.join(dir, name)).equals(fs.readFileSync(path.join(sharedCache, name))), name);
    const [cube] = k.randomCubes(1, 7);
    assert.equal(k.solve(cube).text, cliAnswers([cube])[0].solution);
    fs.rmSync(dir, { recursive: true });
  });

  test('the default directory is the command line\'s', () => {
    assert.equal(userCacheDir({ KELVARO_CACHE: '/k', XDG_CACHE_HOME: '/x', HOME: '/h' }), '/k');
    assert.equal(userCacheDir({ XDG_CACHE_HOME: '/x', HOME: '/h' }), '/x/kelvaro');
    assert.equal(userCacheDir({ XDG_CACHE_HOME: 'x', HOME: '/h' }), '/h/.cache/kelvaro');
    assert.equal(userCacheDir({ KELVARO_CACHE: '', HOME: '/h' }), '/h/.cache/kelvaro');
    assert.equal(userCacheDir({}), 'cache');
  });
});
