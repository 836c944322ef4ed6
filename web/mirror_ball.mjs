// The mirror ball in a canvas: the module renders the RGB pixels (the C++
// scene of examples/render), the canvas shows them as they are.

export function drawMirrorBall(rs, canvas, width, height) {
  const start = performance.now();
  const rgb = rs.renderMirrorBall(width, height);
  const milliseconds = performance.now() - start;
  const image = new ImageData(width, height);
  for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
    image.data[j] = rgb[i];
    image.data[j + 1] = rgb[i + 1];
    image.data[j + 2] = rgb[i + 2];
    image.data[j + 3] = 255;
  }
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(image, 0, 0);
  return milliseconds;
}
