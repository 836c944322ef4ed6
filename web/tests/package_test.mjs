// The npm package: `npm pack` of the site folder, then a new project that
// installs the tarball (offline: no registry is needed) and imports the
// package by name, under node and bundled for browsers by esbuild.
//
//   node package_test.mjs <site folder> <tests/data folder> <work folder>

import { execFile } from 'node:child_process';
import { access, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { build } from 'esbuild';

import { assertEqual, runChecks } from './checks.mjs';

const run = promisify(execFile);
const [site, data, workBase] = process.argv.slice(2);
await mkdir(workBase, { recursive: true });
const work = await mkdtemp(join(workBase, 'package-'));
const consumer = join(work, 'consumer');
const npmOptions = ['--no-audit', '--no-fund', '--loglevel=error'];
let tarball;

const consumerMain = `
import { loadRaysphere } from 'raysphere';
const rs = await loadRaysphere();
process.stdout.write(rs.report({ origin: { x: 3, y: 0, z: Math.SQRT1_2 }, direction: { x: -1, y: 0, z: 0 } }));
`;

await runChecks([
  ['npm pack gives a tarball of the module, its declarations and the licence', async () => {
    const { stdout } = await run('npm', ['pack', '--json', '--pack-destination', work, ...npmOptions], { cwd: site });
    const [packed] = JSON.parse(stdout);
    tarball = join(work, packed.filename);
    const files = packed.files.map((file) => file.path).sort();
    assertEqual(files.join(' '), 'LICENSE package.json raysphere.d.ts raysphere.mjs raysphere_core.mjs', 'files');
  }],
  ['another project installs the tarball offline and imports the package under node', async () => {
    await mkdir(consumer);
    await writeFile(join(consumer, 'package.json'),
                    JSON.stringify({ name: 'consumer', version: '1.0.0', private: true, type: 'module' }));
    await run('npm', ['install', '--offline', ...npmOptions, tarball], { cwd: consumer });
    await writeFile(join(consumer, 'main.mjs'), consumerMain);
    const { stdout } = await run(process.execPath, ['main.mjs'], { cwd: consumer });
    assertEqual(stdout, await readFile(join(data, 'report.txt'), 'utf8'), 'the report');
  }],
  ['a bundler takes the package for browsers, and the bundle runs', async () => {
    // Bundled for browsers: esbuild fails on any node module the package would import.
    await build({ entryPoints: [join(consumer, 'main.mjs')], bundle: true, format: 'esm', platform: 'browser',
                  outfile: join(consumer, 'bundle.mjs'), logLevel: 'error' });
    const { stdout } = await run(process.execPath, ['bundle.mjs'], { cwd: consumer });
    assertEqual(stdout, await readFile(join(data, 'report.txt'), 'utf8'), 'the bundle\'s report');
  }],
  ['the installed package names its declarations where they are', async () => {
    const installed = join(consumer, 'node_modules', 'raysphere');
    const manifest = JSON.parse(await readFile(join(installed, 'package.json'), 'utf8'));
    for (const types of [manifest.types, manifest.exports['.'].types]) {
      await access(join(installed, types));
    }
    const declarations = await readFile(join(installed, manifest.types), 'utf8');
    if (!/export function loadRaysphere\(\): Promise<Raysphere>;/.test(declarations)) {
      throw new Error('raysphere.d.ts does not declare loadRaysphere');
    }
  }],
]);
if (process.exitCode === 0) {
  await rm(work, { recursive: true, force: true });
}
