// The scene page: the field of spheres of examples/scene, traced through its
// tree by Web Workers (scene_worker.mjs), one per core the browser reports,
// while this thread only hands out rows and draws them.
//
//   scene.html?spheres=N&width=W&height=H&samples=S[&workers=K]
//
// gives the bytes of `scene --spheres N out.ppm W H S` in <canvas id="scene">,
// which carries data-done="1" once that frame is complete (and data-frame, the
// frames started so far).  The picture
// refines in passes of 1, 1, 2, 4, ... samples per pixel; each row's sums go
// to whichever worker is free and come back with it, so the bytes do not
// depend on the workers.  Drag orbits the camera about its target, the wheel
// zooms; both start a new frame.

const DEFAULTS = { spheres: 100000, width: 800, height: 450, samples: 16 };
const MAX_SPHERES = 1000000;
const MAX_SIDE = 4096;
const MAX_SAMPLES = 4096;
const MAX_WORKERS = 64;
// Radians per pixel dragged; the elevation stays between just above the
// ground and just short of straight down.
const DRAG_RADIANS = 0.005;
const MIN_ELEVATION = 0.02;
const MAX_ELEVATION = 1.5;
const MIN_ZOOM = 0.05;
const MAX_ZOOM = 4;

const byId = (id) => document.getElementById(id);
const canvas = byId('scene');
// Kept in memory rather than on the GPU: rows are written one at a time from
// the workers' bytes, and the picture's bytes are read back (its tests).
const context = canvas.getContext('2d', { willReadFrequently: true });
const stats = { spheres: byId('stat-spheres'), rate: byId('stat-rate'), progress: byId('stat-progress') };
const message = byId('message');
const number = new Intl.NumberFormat('en');

function say(text) {
  message.textContent = text;
  message.hidden = text === '';
}

// A parameter of the address: a whole number from 1 to max, or its default.
function parameter(params, name, fallback, max) {
  const text = params.get(name);
  if (text === null) {
    return fallback;
  }
  const value = Number(text);
  if (!/^\d+$/.test(text) || value < 1 || value > max) {
    throw new RangeError(`${name} must be a whole number from 1 to ${number.format(max)}, got "${text}"`);
  }
  return value;
}

// Sample ranges [0, 1), [1, 2), [2, 4), ... ending at `samples`.
function passEnds(samples) {
  const ends = [];
  for (let end = 1; end < samples; end *= 2) {
    ends.push(end);
  }
  ends.push(samples);
  return ends;
}

// The eye for a view {yaw, pitch, zoom} about the program's target: the
// program's own eye, float for float, while nothing has moved it.
function viewFloats(start, view) {
  if (view.yaw === 0 && view.pitch === 0 && view.zoom === 1) {
    return Float32Array.from(start);
  }
  const [ex, ey, ez, tx, ty, tz] = start;
  const [dx, dy, dz] = [ex - tx, ey - ty, ez - tz];
  const distance = Math.hypot(dx, dy, dz) * view.zoom;
  const azimuth = Math.atan2(dx, dz) + view.yaw;
  const elevation = Math.min(MAX_ELEVATION, Math.max(MIN_ELEVATION, Math.asin(dy / Math.hypot(dx, dy, dz)) + view.pitch));
  const across = distance * Math.cos(elevation);
  return Float32Array.of(tx + across * Math.sin(azimuth), ty + distance * Math.sin(elevation),
                         tz + across * Math.cos(azimuth), tx, ty, tz);
}

let settings;
try {
  const params = new URLSearchParams(location.search);
  settings = {
    spheres: parameter(params, 'spheres', DEFAULTS.spheres, MAX_SPHERES),
    width: parameter(params, 'width', DEFAULTS.width, MAX_SIDE),
    height: parameter(params, 'height', DEFAULTS.height, MAX_SIDE),
    samples: parameter(params, 'samples', DEFAULTS.samples, MAX_SAMPLES),
    workers: parameter(params, 'workers', Math.min(navigator.hardwareConcurrency || 1, MAX_WORKERS), MAX_WORKERS),
  };
} catch (error) {
  say(`The address is not one this page takes: ${error.message}.`);
  throw error;
}

const { width, height, samples } = settings;
const ends = passEnds(samples);
canvas.width = width;
canvas.height = height;
byId('spheres').value = settings.spheres;

// The state of the page: the field the workers hold, the view, and the frame
// being traced, its rows' sums and how far each row has come.
const state = {
  spheres: 0, start: null, view: { yaw: 0, pitch: 0, zoom: 1 }, building: false,
  frame: 0, floats: null, sums: [], passesDone: new Int32Array(height), busy: new Uint8Array(height),
  next: { pass: 0, row: 0 }, rowsDone: 0, rays: 0, began: 0,
};
const workers = Array.from({ length: settings.workers }, () => {
  const worker = new Worker(new URL('./scene_worker.mjs', import.meta.url), { type: 'module' });
  worker.idle = true;
  worker.onmessage = ({ data }) => received(worker, data);
  worker.onerror = (event) => failed(`a worker failed: ${event.message}`);
  return worker;
});

function failed(text) {
  say(`The page stopped: ${text}.`);
  console.error(`scene: ${text}`);
}

function showStats() {
  const seconds = (performance.now() - state.began) / 1000;
  stats.spheres.textContent = `${number.format(state.spheres)} spheres`;
  stats.rate.textContent = seconds > 0 ? `${number.format(Math.round(state.rays / seconds))} rays per second` : '';
  const complete = state.rowsDone === height * ends.length;
  stats.progress.textContent = complete
    ? `done: ${number.format(samples)} samples per pixel, ${workers.length} workers`
    : `pass ${Math.min(state.next.pass + 1, ends.length)} of ${ends.length}, ` +
      `${Math.floor((100 * state.rowsDone) / (height * ends.length))}% of the frame`;
}

let statsPending = false;
function scheduleStats() {
  if (!statsPending) {
    statsPending = true;
    requestAnimationFrame(() => {
      statsPending = false;
      showStats();
    });
  }
}

// A new frame from the current view: every row from its first sample again.
function startFrame() {
  state.frame += 1;
  canvas.removeAttribute('data-done');
  canvas.dataset.frame = String(state.frame);
  state.floats = viewFloats(state.start, state.view);
  state.sums = new Array(height).fill(null);
  state.passesDone.fill(0);
  state.busy.fill(0);
  state.next = { pass: 0, row: 0 };
  state.rowsDone = 0;
  state.rays = 0;
  state.began = performance.now();
  dispatch();
  scheduleStats();
}

let framePending = false;
function scheduleFrame() {
  if (!framePending && !state.building) {
    framePending = true;
    requestAnimationFrame(() => {
      framePending = false;
      startFrame();
    });
  }
}

// Hands the next rows to the idle workers, pass after pass; a row whose
// previous pass is still out waits for it.
function dispatch() {
  for (const worker of workers) {
    if (!worker.idle || state.building) {
      continue;
    }
    const { pass, row } = state.next;
    if (pass >= ends.length || state.busy[row] === 1) {
      return;
    }
    const sums = state.sums[row] ?? new Float64Array(3 * width);
    state.sums[row] = null;
    state.busy[row] = 1;
    state.next = row + 1 < height ? { pass, row: row + 1 } : { pass: pass + 1, row: 0 };
    const first = pass === 0 ? 0 : ends[pass - 1];
    worker.idle = false;
    worker.postMessage({ type: 'row', frame: state.frame, row, width, height, view: state.floats, first,
                         count: ends[pass] - first, sums }, [sums.buffer]);
  }
}

function drawRow(row, rgb) {
  const line = new ImageData(width, 1);
  for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
    line.data[j] = rgb[i];
    line.data[j + 1] = rgb[i + 1];
    line.data[j + 2] = rgb[i + 2];
    line.data[j + 3] = 255;
  }
  context.putImageData(line, 0, row);
}

function received(worker, data) {
  if (data.type === 'field') {
    fieldBuilt(worker, data);
  } else if (data.type === 'error') {
    failed(data.message);
  } else if (data.frame === state.frame) {
    worker.idle = true;
    state.sums[data.row] = data.sums;
    state.busy[data.row] = 0;
    state.passesDone[data.row] += 1;
    state.rowsDone += 1;
    state.rays += data.rays;
    drawRow(data.row, data.rgb);
    if (state.rowsDone === height * ends.length) {
      const milliseconds = performance.now() - state.began;
      canvas.dataset.rays = String(state.rays);
      canvas.dataset.milliseconds = milliseconds.toFixed(1);
      canvas.dataset.done = '1';
      showStats();
    } else {
      scheduleStats();
    }
  } else {
    worker.idle = true;  // a row of a frame already left behind
  }
  dispatch();
}

// The field of `spheres` in every worker; on failure, the last one that fit.
let replies = [];
function buildField(spheres) {
  state.building = true;
  canvas.removeAttribute('data-done');
  replies = [];
  stats.progress.textContent = `building the field of ${number.format(spheres)} spheres`;
  for (const worker of workers) {
    worker.postMessage({ type: 'field', spheres });
  }
}

function fieldBuilt(worker, data) {
  replies.push(data);
  if (replies.length < workers.length) {
    return;
  }
  const failure = replies.find((reply) => !reply.ok);
  if (failure !== undefined) {
    const kept = state.spheres;
    say(`${number.format(data.spheres)} spheres do not fit: ${failure.message} (each of the ` +
        `${workers.length} workers holds its own field and tree).` +
        (kept > 0 ? ` The page keeps ${number.format(kept)}.` : ' Try fewer.'));
    byId('spheres').value = kept > 0 ? kept : '';
    if (kept > 0) {
      buildField(kept);
    } else {
      state.building = false;
      stats.progress.textContent = 'no field';
    }
    return;
  }
  state.spheres = data.spheres;
  state.start = replies[0].view;
  state.building = false;
  startFrame();
}

byId('spheres-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const text = byId('spheres').value.trim();
  const spheres = Number(text);
  if (!/^\d+$/.test(text) || spheres < 1) {
    say('The number of spheres is a whole number from 1 to 1,000,000.');
  } else if (spheres > MAX_SPHERES) {
    say(`${number.format(spheres)} spheres is past this page's limit of 1,000,000 (the browser gives each ` +
        'worker one copy of the field and its tree).');
  } else if (state.building) {
    say('The field is still being built: try again once it is drawn.');
  } else if (spheres !== state.spheres) {
    say('');
    buildField(spheres);
  }
});

// Drag: the camera orbits its target; the wheel: it comes closer or goes back.
let dragFrom = null;
canvas.addEventListener('pointerdown', (event) => {
  dragFrom = { x: event.clientX, y: event.clientY };
  canvas.setPointerCapture(event.pointerId);
});
canvas.addEventListener('pointermove', (event) => {
  if (dragFrom === null || state.start === null) {
    return;
  }
  state.view.yaw -= (event.clientX - dragFrom.x) * DRAG_RADIANS;
  state.view.pitch += (event.clientY - dragFrom.y) * DRAG_RADIANS;
  dragFrom = { x: event.clientX, y: event.clientY };
  scheduleFrame();
});
for (const end of ['pointerup', 'pointercancel']) {
  canvas.addEventListener(end, () => {
    dragFrom = null;
  });
}
canvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  if (state.start === null) {
    return;
  }
  state.view.zoom = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, state.view.zoom * Math.exp(event.deltaY * 0.001)));
  scheduleFrame();
}, { passive: false });

buildField(settings.spheres);
