// A worker of the scene page (scene.mjs): it holds its own copy of the field
// of spheres and its tree in its own WebAssembly module, and traces the rows
// the page hands it, a range of samples at a time, with examples/scene's code
// (web/scene_exports.cpp).  It keeps nothing of a row between two messages:
// the row's sums come and go with it, so any worker may take any row and the
// picture's bytes do not depend on which, or on how many workers there are.
//
// Messages in:  {type: 'field', spheres}
//               {type: 'row', frame, row, width, height, view, first, count, sums}
// Messages out: {type: 'field', spheres, ok, message, view}  (view: the program's eye and target)
//               {type: 'row', frame, row, first, count, sums, rgb, rays}
//               {type: 'error', message}

import createRaysphereCore from './raysphere_core.mjs';

const DOUBLE_BYTES = 8;
const FLOAT_BYTES = 4;
const VIEW_FLOATS = 6;

let core = null;
let field = 0;

// The field of `spheres`; a module that aborted (out of memory) is replaced.
async function buildField(spheres) {
  if (core === null) {
    core = await createRaysphereCore();
  }
  if (field !== 0) {
    core._rs_scene_delete(field);
    field = 0;
  }
  try {
    field = core._rs_scene_new(spheres);
  } catch (error) {
    core = null;
    return { ok: false, message: `the module stopped while building the field: ${error.message}` };
  }
  if (field === 0) {
    return { ok: false, message: 'the browser gives this page too little memory for that many spheres' };
  }
  return { ok: true, message: '' };
}

function traceRow({ frame, row, width, height, view, first, count, sums }) {
  if (field === 0) {
    throw new Error('scene worker: a row came before a field was built');
  }
  const sumsBytes = sums.length * DOUBLE_BYTES;
  const rgbBytes = width * 3;
  const memory = core._malloc(sumsBytes + rgbBytes + VIEW_FLOATS * FLOAT_BYTES);
  if (memory === 0) {
    throw new RangeError(`scene worker: cannot allocate a row of ${width} pixels`);
  }
  try {
    const viewPointer = memory + sumsBytes + rgbBytes;
    core.HEAPF64.set(sums, memory / DOUBLE_BYTES);
    core.HEAPF32.set(view, viewPointer / FLOAT_BYTES);
    const rays = core._rs_scene_add_samples(field, width, height, viewPointer, row, first, count, memory,
                                            memory + sumsBytes);
    if (rays < 0) {
      throw new RangeError(`scene worker: row ${row} of ${width} x ${height}, samples ${first} + ${count}, is out of range`);
    }
    sums.set(core.HEAPF64.subarray(memory / DOUBLE_BYTES, memory / DOUBLE_BYTES + sums.length));
    const rgb = core.HEAPU8.slice(memory + sumsBytes, memory + sumsBytes + rgbBytes);
    return { type: 'row', frame, row, first, count, sums, rgb, rays };
  } finally {
    core._free(memory);
  }
}

// One message at a time, in order: a row sent after a field is traced in it.
let queue = Promise.resolve();
self.onmessage = ({ data }) => {
  queue = queue.then(async () => {
    if (data.type === 'field') {
      const built = await buildField(data.spheres);
      // The program's view, from which the page's drags and zooms start.
      const view = new Float32Array(VIEW_FLOATS);
      if (built.ok) {
        const pointer = core._malloc(VIEW_FLOATS * FLOAT_BYTES);
        core._rs_scene_default_view(pointer);
        view.set(core.HEAPF32.subarray(pointer / FLOAT_BYTES, pointer / FLOAT_BYTES + VIEW_FLOATS));
        core._free(pointer);
      }
      self.postMessage({ type: 'field', spheres: data.spheres, view, ...built });
    } else {
      const done = traceRow(data);
      self.postMessage(done, [done.sums.buffer, done.rgb.buffer]);
    }
  }).catch((error) => {
    self.postMessage({ type: 'error', message: String(error?.message ?? error) });
  });
};
