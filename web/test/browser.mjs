// Debian's Chromium, headless, driven by puppeteer-core: WebGL 2 on SwiftShader, nothing
// fetched, a fresh profile each time.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

export const chromiumPath = process.env.INK_CHROMIUM ?? '/usr/bin/chromium';

// The browser, or {error} when it cannot start (then the tests skip, saying why).
export async function launchBrowser() {
    let puppeteer;
    try {
        puppeteer = (await import('puppeteer-core')).default;
    } catch {
        throw new Error('puppeteer-core is not installed in web/node_modules: run scripts/deps');
    }
    const profile = mkdtempSync(path.join(tmpdir(), 'ink-chromium-'));
    const args = [
        '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--disable-default-apps', '--no-first-run', '--no-default-browser-check',
        '--disable-extensions', '--metrics-recording-only', '--mute-audio',
        `--user-data-dir=${profile}`,
    ];
    // Chromium's sandbox refuses to run as root.
    if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
    try {
        const browser = await puppeteer.launch({ executablePath: chromiumPath, headless: true, args, timeout: 60000 });
        // Chromium may still be writing its profile when it disconnects.
        browser.on('disconnected', () => setTimeout(() => {
            try { rmSync(profile, { recursive: true, force: true, maxRetries: 5 }); } catch { /* left in the temporary folder */ }
        }, 500));
        return { browser };
    } catch (error) {
        rmSync(profile, { recursive: true, force: true });
        return { error: `${chromiumPath} cannot start: ${error.message.split('\n')[0]}` };
    }
}
