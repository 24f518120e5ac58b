// Starts scripts/devbackend.sh with the test routes for one check and stops it afterwards.
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import readline from 'node:readline';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

export async function startBackend() {
  const child = spawn('bash', [path.join(root, 'scripts/devbackend.sh'), '--port', '0', '--test-routes'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const values = {};
  const lines = readline.createInterface({ input: child.stdout });
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the local backend did not start')), 60000);
    child.on('exit', (code) => reject(new Error(`devbackend.sh exited with ${code}`)));
    lines.on('line', (line) => {
      const match = /^(URL|KEY)=(.*)$/.exec(line);
      if (match) values[match[1]] = match[2];
      if (values.URL && values.KEY) {
        clearTimeout(timer);
        resolve();
      }
    });
  });
  return {
    url: values.URL,
    key: values.KEY,
    async lastCode(email) {
      const reply = await fetch(`${values.URL}/__test/last-code?email=${encodeURIComponent(email)}`);
      return (await reply.json()).code;
    },
    stop() {
      return new Promise((resolve) => {
        child.removeAllListeners('exit');
        child.on('exit', resolve);
        child.kill('SIGTERM');
      });
    },
  };
}

export function check(condition, message) {
  if (!condition) throw new Error(`check failed: ${message}`);
}

export async function eventually(probe, message, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out: ${message}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// Runs a check with a fresh backend and reports the outcome as the exit status.
export async function runCheck(name, body) {
  const backend = await startBackend();
  try {
    await body(backend);
    console.log(`${name}: passed`);
  } catch (error) {
    console.error(`${name}: FAILED`, error);
    process.exitCode = 1;
  } finally {
    await backend.stop();
  }
}
