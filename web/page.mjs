// The page: the ray from the inputs or from dragging, drawn in the x–z plane,
// with the program's report for it and the mirror ball.

import { drawMirrorBall } from './mirror_ball.mjs';
import { Plane } from './plane.mjs';
import { loadRaysphere } from './raysphere.mjs';

// The console program's ray: the origin's z is the float nearest sqrt(2)/2.
const DEMO_RAY = { origin: { x: 3, y: 0, z: Math.fround(Math.SQRT1_2) }, direction: { x: -1, y: 0, z: 0 } };
// Dragged coordinates are kept to this many decimals, so that they read well.
const DRAG_DECIMALS = 3;

// The shortest decimal that rounds back to the same float.
function floatText(value) {
  if (Object.is(value, -0)) {
    return '-0';
  }
  for (let digits = 1; digits <= 9; ++digits) {
    const text = String(Number(value.toPrecision(digits)));
    if (Math.fround(Number(text)) === value) {
      return text;
    }
  }
  return String(value);
}

const rs = await loadRaysphere();
const byId = (id) => document.getElementById(id);
const inputs = {
  origin: { x: byId('origin-x'), y: byId('origin-y'), z: byId('origin-z') },
  direction: { x: byId('direction-x'), y: byId('direction-y'), z: byId('direction-z') },
};
const bouncesInput = byId('bounces');
let ray = structuredClone(DEMO_RAY);
let bounces = Number(bouncesInput.value);

function showInputs() {
  for (const part of ['origin', 'direction']) {
    for (const axis of ['x', 'y', 'z']) {
      inputs[part][axis].value = floatText(ray[part][axis]);
    }
  }
}

const plane = new Plane(byId('plane'), (part, point) => {
  const round = (v) => Math.fround(Number(v.toFixed(DRAG_DECIMALS)));
  if (part === 'origin') {
    ray.origin = { ...ray.origin, x: round(point.x), z: round(point.z) };
  } else {
    ray.direction = { ...ray.direction, x: round(point.x - ray.origin.x), z: round(point.z - ray.origin.z) };
  }
  showInputs();
  update();
});

function update() {
  plane.draw(rs, ray, bounces);
  byId('report').textContent = rs.report(ray);
}

for (const part of ['origin', 'direction']) {
  for (const axis of ['x', 'y', 'z']) {
    inputs[part][axis].addEventListener('input', (event) => {
      const value = event.target.valueAsNumber;
      if (Number.isFinite(value)) {
        ray[part] = { ...ray[part], [axis]: Math.fround(value) };
        update();
      }
    });
  }
}
bouncesInput.addEventListener('input', () => {
  if (bouncesInput.checkValidity()) {
    bounces = bouncesInput.valueAsNumber;
    update();
  }
});
byId('demo-ray').addEventListener('click', () => {
  ray = structuredClone(DEMO_RAY);
  showInputs();
  update();
});

const canvas = byId('ball');
const sizeSelect = byId('ball-size');
function renderBall() {
  const [width, height] = sizeSelect.value.split('x').map(Number);
  const milliseconds = drawMirrorBall(rs, canvas, width, height);
  byId('render-time').textContent = `${width} × ${height} pixels rendered in ${milliseconds.toFixed(1)} ms`;
  canvas.dataset.size = sizeSelect.value;
}
sizeSelect.addEventListener('change', renderBall);

showInputs();
update();
performance.mark('raysphere-report-shown');
renderBall();
document.body.dataset.ready = 'true';
