// The x–z plane: draws the ray, its hit point, the normal there, the reflected
// ray and the path of bounces, and lets the origin and the direction's tip be
// dragged.  Coordinates are the world's: the #world group flips z upwards.

const FAR = 30; // how far a ray that leaves the view is drawn
const NORMAL_LENGTH = 0.8;

// SVG elements have no `hidden` property: the attribute, which style.css hides.
function show(element, visible) {
  element.toggleAttribute('hidden', !visible);
}

function setLine(line, from, to) {
  line.setAttribute('x1', from.x);
  line.setAttribute('y1', from.z);
  line.setAttribute('x2', to.x);
  line.setAttribute('y2', to.z);
  show(line, true);
}

// The point `distance` along the direction's projection onto the plane.
function along(origin, direction, distance) {
  const length = Math.hypot(direction.x, direction.z);
  if (!(length > 0) || !Number.isFinite(length)) {
    return origin;
  }
  return { x: origin.x + (direction.x / length) * distance, z: origin.z + (direction.z / length) * distance };
}

// The bounces inside the sphere after the ray first meets it at P: from
// outside, the ray goes on inside from P; from an origin inside, it is
// reflected at P first.  The points, P first.
export function bouncePath(rs, ray, bounces) {
  const first = rs.intersectSphere(ray);
  if (first === null) {
    return [];
  }
  const entering = { origin: first, direction: ray.direction };
  let current = rs.intersectFromSurface(entering) !== null ? entering : rs.reflectOnSphere(ray);
  const points = [first];
  for (let i = 0; i < bounces && current !== null; ++i) {
    current = rs.reflectFromSurface(current);
    if (current !== null) {
      points.push(current.origin);
    }
  }
  return points;
}

export class Plane {
  constructor(svg, onDrag) {
    this.svg = svg;
    this.world = svg.querySelector('#world');
    this.parts = Object.fromEntries(
      ['ray-line', 'normal-line', 'reflected-line', 'hit-point', 'direction-line', 'direction-handle',
       'origin-handle', 'path'].map((id) => [id, svg.querySelector(`#${id}`)]));
    this.onDrag = onDrag;
    this.listenForDrags();
  }

  draw(rs, ray, bounces) {
    const { origin, direction } = ray;
    const p = this.parts;
    const tip = { x: origin.x + direction.x, z: origin.z + direction.z };
    p['origin-handle'].setAttribute('cx', origin.x);
    p['origin-handle'].setAttribute('cy', origin.z);
    p['direction-handle'].setAttribute('cx', tip.x);
    p['direction-handle'].setAttribute('cy', tip.z);
    setLine(p['direction-line'], origin, tip);

    const hit = rs.intersectSphere(ray);
    const reflected = rs.reflectOnSphere(ray);
    setLine(p['ray-line'], origin, hit ?? along(origin, direction, FAR));
    show(p['hit-point'], hit !== null);
    show(p['normal-line'], hit !== null);
    show(p['reflected-line'], reflected !== null);
    if (hit !== null) {
      p['hit-point'].setAttribute('cx', hit.x);
      p['hit-point'].setAttribute('cy', hit.z);
      // The sphere's normal at a point on it is the point itself.
      setLine(p['normal-line'], hit, along(hit, hit, NORMAL_LENGTH));
    }
    if (reflected !== null) {
      setLine(p['reflected-line'], reflected.origin, along(reflected.origin, reflected.direction, FAR));
    }
    p.path.setAttribute('points', bouncePath(rs, ray, bounces).map((q) => `${q.x},${q.z}`).join(' '));
  }

  // World coordinates (x, z) under the pointer.
  toWorld(event) {
    const point = new DOMPoint(event.clientX, event.clientY).matrixTransform(this.world.getScreenCTM().inverse());
    return { x: point.x, z: point.y };
  }

  listenForDrags() {
    for (const [id, what] of [['origin-handle', 'origin'], ['direction-handle', 'direction']]) {
      const handle = this.parts[id];
      handle.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        handle.setPointerCapture(event.pointerId);
        handle.classList.add('dragging');
      });
      handle.addEventListener('pointermove', (event) => {
        if (handle.hasPointerCapture(event.pointerId)) {
          this.onDrag(what, this.toWorld(event));
        }
      });
      const stop = (event) => {
        handle.releasePointerCapture(event.pointerId);
        handle.classList.remove('dragging');
      };
      handle.addEventListener('pointerup', stop);
      handle.addEventListener('pointercancel', stop);
    }
  }
}
