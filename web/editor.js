// The editor page: the window's editor rule for rule (a palette of six
// colours with their counts, the net's six faces in two rows of three,
// painting while the button is held, "Solve Cube" and the solution line),
// and what a page adds: keys 1-6, touch, a facelet string or moves typed in,
// Random and Reset, the solution played move by move, copying, and the cube
// in the address. The solving runs in a worker (kelvaro.js).
import { ACCELERATION_TABLES, Kelvaro } from './kelvaro.js';
import { indexedDbStore } from './tables.js';

const INVALID_CUBE = 'Invalid cube!';
const NO_SOLUTION = 'No solution!';
const COUNT_BLACK_UP_TO = 9;  // larger counts are drawn in pink
const WIDTH = 800;            // the part of the window's 1000 x 900 that is drawn on
const HEIGHT = 900;

// The palette: colour, letter, name and the face letter it paints.
const PALETTE = [
  { color: 'rgb(255, 255, 255)', letter: 'W', name: 'white', face: 'U' },
  { color: 'rgb(253, 249, 0)', letter: 'Y', name: 'yellow', face: 'D' },
  { color: 'rgb(230, 41, 55)', letter: 'R', name: 'red', face: 'R' },
  { color: 'rgb(255, 161, 0)', letter: 'O', name: 'orange', face: 'L' },
  { color: 'rgb(0, 228, 48)', letter: 'G', name: 'green', face: 'F' },
  { color: 'rgb(0, 121, 241)', letter: 'B', name: 'blue', face: 'B' },
];

// The editor's faces and the top left corners of their grids; their order
// is not the facelet order U R F D L B.
const FACES = [
  { label: 'Left', x: 200, y: 100 },
  { label: 'Up', x: 400, y: 100 },
  { label: 'Right', x: 600, y: 100 },
  { label: 'Back', x: 200, y: 300 },
  { label: 'Front', x: 400, y: 300 },
  { label: 'Down', x: 600, y: 300 },
];
// The editor face of each facelet face U, R, F, D, L, B.
const FACELET_ORDER = [1, 2, 4, 5, 0, 3];
const STICKER_PITCH = 50;
const BLANK = -1;

const state = {
  stickers: new Array(54).fill(BLANK),  // palette entries, editor order
  selected: 0,
  solution: '',
  steps: null,  // {moves, cubes, at} once a solution is played
};

const $ = (id) => document.getElementById(id);
const stage = $('stage');
const stickerElements = [];
const swatchElements = [];
const countElements = [];

// ---- The cube as text ----

// The facelet string of the painting, or null while a sticker is unpainted.
function faceletsOf(stickers) {
  let text = '';
  for (const e of FACELET_ORDER) {
    for (let l = 0; l < 9; ++l) {
      const entry = stickers[e * 9 + l];
      if (entry === BLANK) return null;
      text += PALETTE[entry].face;
    }
  }
  return text;
}

// The painting of a facelet string (a "-" is an unpainted sticker).
function stickersOf(facelets) {
  const stickers = new Array(54).fill(BLANK);
  FACELET_ORDER.forEach((e, f) => {
    for (let l = 0; l < 9; ++l)
      stickers[e * 9 + l] = PALETTE.findIndex((p) => p.face === facelets[f * 9 + l]);
  });
  return stickers;
}

// The painting as the address keeps it: face letters, "-" where unpainted.
function addressText(stickers) {
  return FACELET_ORDER.map((e) => stickers.slice(e * 9, e * 9 + 9)
    .map((s) => (s === BLANK ? '-' : PALETTE[s].face)).join('')).join('');
}

// ---- Drawing ----

function build() {
  const net = $('net');
  FACES.forEach((face, i) => {
    const label = document.createElement('div');
    label.className = 'label';
    label.textContent = face.label;
    label.setAttribute('aria-hidden', 'true');
    place(label, face.x, face.y - 30);
    net.append(label);
    for (let l = 0; l < 9; ++l) {
      const sticker = document.createElement('button');
      sticker.type = 'button';
      sticker.className = 'sticker';
      sticker.dataset.index = String(i * 9 + l);
      place(sticker, face.x + STICKER_PITCH * (l % 3), face.y + STICKER_PITCH * Math.floor(l / 3));
      sticker.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          paint(i * 9 + l);
        }
      });
      stickerElements.push(sticker);
      net.append(sticker);
    }
  });
  place($('palette-label'), 50, HEIGHT - 150);
  PALETTE.forEach((entry, k) => {
    const x = 65 + 60 * k;
    const swatch = document.createElement('button');
    swatch.type = 'button';
    swatch.className = 'swatch';
    swatch.setAttribute('role', 'radio');
    swatch.style.background = entry.color;
    swatch.dataset.entry = String(k);
    place(swatch, x - 15, HEIGHT - 120);
    swatch.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        select(k);
      }
    });
    const count = document.createElement('div');
    count.className = 'count';
    count.setAttribute('aria-hidden', 'true');
    count.style.pointerEvents = 'none';
    place(count, x + 2, HEIGHT - 105);
    const letter = document.createElement('div');
    letter.className = 'label';
    letter.textContent = entry.letter;
    letter.setAttribute('aria-hidden', 'true');
    place(letter, x, HEIGHT - 50);
    swatchElements.push(swatch);
    countElements.push(count);
    $('palette').append(swatch, count, letter);
  });
}

function place(element, x, y) {
  element.style.left = `${x}px`;
  element.style.top = `${y}px`;
}

function counts() {
  const n = new Array(PALETTE.length).fill(0);
  for (const s of state.stickers) if (s !== BLANK) ++n[s];
  return n;
}

function draw() {
  state.stickers.forEach((s, i) => {
    const element = stickerElements[i];
    element.style.background = s === BLANK ? 'transparent' : PALETTE[s].color;
    element.setAttribute('aria-label',
      `${FACES[Math.floor(i / 9)].label} face, sticker ${(i % 9) + 1}: ${s === BLANK ? 'unpainted' : PALETTE[s].name}`);
  });
  counts().forEach((n, k) => {
    countElements[k].textContent = String(n);
    countElements[k].classList.toggle('over', n > COUNT_BLACK_UP_TO);
    swatchElements[k].setAttribute('aria-checked', String(k === state.selected));
    swatchElements[k].setAttribute('aria-label', `${PALETTE[k].name} (${PALETTE[k].letter}, key ${k + 1}): ${n} stickers`);
    swatchElements[k].tabIndex = k === state.selected ? 0 : -1;
  });
  drawSolution();
}

// The solution line and its player: what a solve changes.
function drawSolution() {
  $('solution').textContent = state.solution;
  drawSteps();
}

function drawSteps() {
  const steps = state.steps;
  $('steps').hidden = !steps && !state.solution;
  $('copy').disabled = !steps;
  for (const id of ['previous', 'next', 'step']) $(id).disabled = !steps || steps.moves.length === 0;
  if (!steps) {
    $('step-text').textContent = '';
    return;
  }
  $('step').max = String(steps.moves.length);
  $('step').value = String(steps.at);
  $('step-text').textContent = steps.at === 0
    ? `${steps.moves.length} moves`
    : `move ${steps.at} of ${steps.moves.length}: ${steps.moves[steps.at - 1]}`;
}

function fit() {
  const scale = Math.min(1, $('frame').clientWidth / WIDTH);
  stage.style.transform = `scale(${scale})`;
  $('frame').style.height = `${HEIGHT * scale}px`;
}

// ---- Editing ----

function select(entry) {
  state.selected = entry;
  draw();
}

// Paints a sticker in the selected colour; the played solution, if any,
// no longer belongs to the painting.
function paint(sticker) {
  if (state.stickers[sticker] === state.selected) return;
  state.stickers[sticker] = state.selected;
  state.steps = null;
  remember();
  draw();
}

// Shows a whole cube, as the painting and in the address.
function show(stickers) {
  state.stickers = stickers;
  state.solution = '';
  state.steps = null;
  remember();
  draw();
}

function remember() {
  const url = new URL(location.href);
  if (state.stickers.every((s) => s === BLANK)) url.searchParams.delete('cube');
  else url.searchParams.set('cube', addressText(state.stickers));
  history.replaceState(null, '', url);
}

function status(text) {
  if ($('status').textContent !== text) $('status').textContent = text;
}

// The sticker under a point, if any.
function stickerAt(x, y) {
  const element = document.elementFromPoint(x, y);
  return element?.classList.contains('sticker') ? Number(element.dataset.index) : null;
}

// The window's rules: a press on a swatch selects it; while the button is
// held, every sticker under the pointer is painted; a press on the button
// solves. Touch paints as the held button does.
function listen() {
  document.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    const swatch = event.target.closest?.('.swatch');
    if (swatch) select(Number(swatch.dataset.entry));
    const sticker = stickerAt(event.clientX, event.clientY);
    if (sticker !== null) {
      event.preventDefault();
      paint(sticker);
    }
    if (event.target.closest?.('#solve')) {
      event.preventDefault();
      solveCube();
    }
  });
  document.addEventListener('pointermove', (event) => {
    if ((event.buttons & 1) === 0) return;
    const sticker = stickerAt(event.clientX, event.clientY);
    if (sticker !== null) paint(sticker);
  });
  // The keyboard's press of the button (a pointer's has solved already).
  $('solve').addEventListener('click', (event) => { if (event.detail === 0) solveCube(); });
  document.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLInputElement && event.target.type === 'text') return;
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const key = Number(event.key);
    if (Number.isInteger(key) && key >= 1 && key <= PALETTE.length) select(key - 1);
  });
  $('show').addEventListener('click', () => showText($('cube-text').value));
  $('cube-text').addEventListener('keydown', (event) => { if (event.key === 'Enter') showText(event.target.value); });
  $('random').addEventListener('click', async () => {
    const [cube] = await ask('randomCubes', 1);
    show(stickersOf(cube));
  });
  $('reset').addEventListener('click', () => show(new Array(54).fill(BLANK)));
  $('previous').addEventListener('click', () => step(state.steps.at - 1));
  $('next').addEventListener('click', () => step(state.steps.at + 1));
  $('step').addEventListener('input', (event) => step(Number(event.target.value)));
  $('copy').addEventListener('click', copy);
  new ResizeObserver(fit).observe($('frame'));
}

// ---- Solving ----

async function solveCube() {
  const facelets = faceletsOf(state.stickers);
  if (facelets === null) {
    state.solution = INVALID_CUBE;
    state.steps = null;
    drawSolution();
    return;
  }
  const answer = await ask('solve', facelets);
  // The line at once; the player once the cubes of its moves are there.
  state.solution = answer.status === 'solved' ? answer.text : NO_SOLUTION;
  state.steps = null;
  drawSolution();
  if (answer.status !== 'solved') return;
  // The cube after each number of moves, for playing the solution.
  const cubes = await Promise.all(answer.moves.map((_, i) =>
    ask('scramble', answer.moves.slice(0, i + 1).join(' '), facelets)));
  if (state.solution !== answer.text || faceletsOf(state.stickers) !== facelets) return;  // painted since
  state.steps = { text: answer.text, moves: answer.moves, cubes: [facelets, ...cubes.map((c) => c.text)], at: 0 };
  drawSteps();
}

function step(at) {
  const steps = state.steps;
  if (!steps) return;
  steps.at = Math.max(0, Math.min(steps.moves.length, at));
  state.stickers = stickersOf(steps.cubes[steps.at]);
  remember();
  draw();
}

async function copy() {
  const text = state.steps?.text ?? state.solution;
  try {
    await navigator.clipboard.writeText(text);
    status('Solution copied.');
  } catch {
    status('The solution could not be copied.');
  }
}

// A facelet string ("-" for an unpainted sticker), six colour symbols nine
// times each, or a move sequence made on the solved cube.
async function showText(input) {
  const text = input.trim();
  if (/^[URFDLB-]{54}$/i.test(text)) {
    show(stickersOf(text.toUpperCase()));
    status('');
    return;
  }
  const colors = [...text].length === 54 ? await ask('fromColors', text) : null;
  if (colors?.text) {
    show(stickersOf(colors.text));
    status('');
    return;
  }
  const moved = await ask('scramble', text);
  if (moved.text) {
    show(stickersOf(moved.text));
    status('');
  } else {
    status(colors ? colors.error : moved.error);
  }
}

// ---- The solvers ----

// The page answers with the twelve tables (about 4 MB, made in a fraction of
// a second) or, once they are there, with the acceleration tables as well
// (about 93 MB more, made once in seconds and kept in IndexedDB), which
// answer a painted cube within a frame. As it opens, the page loads
// accelerated at once when the acceleration tables are stored; otherwise it
// answers with the twelve and makes the acceleration tables meanwhile in a
// second worker, then answers with those. `?accelerate` in the address waits
// for the acceleration tables instead; `?accelerate=0` never makes them.
const solvers = { plain: null, accelerated: null };  // the promises of the workers' solvers
let answering = null;  // the solver that answers now
const waiting = [];    // the calls that came before it: their resolvers
let readyText = '';    // the status line of the solver that answers
const opened = performance.now();

// Calls a method of the solver that answers now, or of the first one ready,
// at once: the one it replaces may be closed after that.
async function ask(method, ...args) {
  const k = answering ?? await new Promise((resolve) => waiting.push(resolve));
  return k[method](...args);
}

function accelerationWanted() {
  const value = new URL(location.href).searchParams.get('accelerate');
  if (value === null) return 'meanwhile';
  return ['0', 'false', 'no', 'off'].includes(value.toLowerCase()) ? 'never' : 'first';
}
const acceleration = accelerationWanted();

// Whether IndexedDB holds the acceleration tables (the solver still checks
// each against its digest).
async function accelerationStored() {
  try {
    const store = await indexedDbStore();
    const names = await store.list();
    store.close();
    return ACCELERATION_TABLES.every((name) => names.includes(name));
  } catch {
    return false;
  }
}

// The share of the acceleration tables' generation that is done, each
// table weighed by the time it takes to make (in Chromium, one thread:
// 0.2 s, 7.6 s and 7.0 s).
const ACCELERATION_WEIGHTS = [0.2, 7.6, 7.0];
function accelerationDone(fraction, table) {
  const k = ACCELERATION_TABLES.indexOf(table);
  const before = ACCELERATION_WEIGHTS.slice(0, k).reduce((a, b) => a + b, 0);
  return (before + fraction * ACCELERATION_WEIGHTS[k]) / ACCELERATION_WEIGHTS.reduce((a, b) => a + b, 0);
}

function open(kind) {
  const started = performance.now();
  solvers[kind] = Kelvaro.load({
    accelerate: kind === 'accelerated',
    onProgress: (fraction, table) => preparing(kind, fraction, table),
  });
  solvers[kind].then((k) => ready(kind, k, performance.now() - started),
    (error) => failed(kind, error));
}

// A progress message: tables are being made. When the accelerated solver
// makes any (a stored table was damaged), the twelve answer meanwhile.
function preparing(kind, fraction, table) {
  if (kind === 'accelerated' && acceleration === 'meanwhile' && !solvers.plain) open('plain');
  const progress = $('progress');
  const accelerating = ACCELERATION_TABLES.includes(table);
  progress.hidden = false;
  progress.value = accelerating ? accelerationDone(fraction, table) : fraction;
  progress.setAttribute('aria-label', accelerating ? 'Making the acceleration tables' : 'Preparing the tables');
  document.body.dataset.making = accelerating ? 'acceleration' : 'tables';
  if (answering) status(`${readyText} Making the acceleration tables${table ? ` (${table})` : ''}…`);
  else status(`Preparing the tables${table ? ` (${table})` : ''}…`);
}

function made(k) {
  const n = k.report.tables.filter((t) => t.source !== 'loaded').length;
  return n === 0 ? '' : n === 1 ? ', 1 table made' : `, ${n} tables made`;
}

function ready(kind, k, ms) {
  if (answering?.accelerated) {
    k.close();  // the twelve came after the acceleration tables
    return;
  }
  const previous = answering;
  answering = k;
  for (const resolve of waiting.splice(0)) resolve(k);
  document.body.dataset.solver = kind;
  document.body.dataset.ready = 'true';
  if (kind === 'accelerated') {
    readyText = previous
      ? `${readyText.slice(0, -1)}, accelerated in ${Math.round(performance.now() - opened)} ms${made(k)}.`
      : `Ready in ${Math.round(ms)} ms, accelerated${made(k)}.`;
    previous?.close();
  } else {
    readyText = `Ready in ${Math.round(ms)} ms${made(k)}.`;
  }
  if (document.body.dataset.making === 'acceleration' && kind === 'plain') {
    status(`${readyText} Making the acceleration tables…`);
  } else {
    prepared(readyText);
  }
  if (kind === 'plain' && acceleration === 'meanwhile' && !solvers.accelerated) open('accelerated');
}

// The acceleration tables could not be made (or the twelve could not be
// loaded): the page answers with what it has.
function failed(kind, error) {
  if (kind === 'accelerated' && acceleration === 'meanwhile') {
    accelerationFailure = ` The acceleration tables could not be made: ${error.message}`;
    if (!solvers.plain) open('plain');
    else if (answering) prepared(`${readyText}${accelerationFailure}`);
    return;
  }
  prepared(`The solver could not start: ${error.message}`);
}
let accelerationFailure = '';

// No tables are being made any more.
function prepared(text) {
  delete document.body.dataset.making;
  $('progress').hidden = true;
  status(`${text}${text === readyText ? accelerationFailure : ''}`);
}

async function openSolvers() {
  if (acceleration === 'never') open('plain');
  else if (acceleration === 'first' || await accelerationStored()) open('accelerated');
  else open('plain');
}

// ---- Start ----

function start() {
  build();
  listen();
  fit();
  const cube = new URL(location.href).searchParams.get('cube');
  if (cube) {
    if (/^[URFDLB-]{54}$/i.test(cube)) state.stickers = stickersOf(cube.toUpperCase());
    else showText(cube);
  }
  draw();
  openSolvers();
}

start();
