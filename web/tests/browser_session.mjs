// A page of the site in headless Chromium: serves the folder with python3's
// http.server on 127.0.0.1 (a free port), starts Debian's chromium with a new
// empty profile through playwright-core, and stops both afterwards.  Console
// errors, page errors and failed requests are collected in `problems`.

import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium } from 'playwright-core';

const CHROMIUM = '/usr/bin/chromium';
// The machine has no network: nothing that would reach out.
const CHROMIUM_ARGS = ['--no-sandbox', '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// Starts the server; resolves with it and the port it reports.
function serve(folder) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', folder],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let output = '';
    server.stdout.on('data', (chunk) => {
      output += chunk;
      const match = /port (\d+)/.exec(output);
      if (match) {
        resolve({ server, port: Number(match[1]) });
      }
    });
    // Each request's log line goes to standard error: read and dropped.
    server.stderr.resume();
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`http.server exited with status ${code}: ${output}`)));
  });
}

function stop(server) {
  if (server.exitCode !== null || server.signalCode !== null) {
    return Promise.resolve();
  }
  return new Promise((resolve) => {
    server.once('exit', resolve);
    process.kill(server.pid, 'SIGTERM');
  });
}

// Runs fn({page, url, problems}) with the site's index page open at `url`.
export async function withPage(site, fn, { viewport = { width: 1280, height: 900 } } = {}) {
  const { server, port } = await serve(site);
  const profile = await mkdtemp(join(tmpdir(), 'raysphere-chromium-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, viewport,
    });
    const page = context.pages()[0] ?? await context.newPage();
    const problems = [];
    page.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warning') {
        problems.push(`console ${message.type()}: ${message.text()}`);
      }
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
    page.on('response', (response) => {
      if (response.status() >= 400) {
        problems.push(`HTTP ${response.status()}: ${response.url()}`);
      }
    });
    const url = `http://127.0.0.1:${port}/`;
    return await fn({ page, url, problems });
  } finally {
    await context?.close();
    await stop(server);
    await rm(profile, { recursive: true, force: true });
  }
}

// Opens the page and waits until it has drawn the ray, the report and the ball.
export async function openPage(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
}
