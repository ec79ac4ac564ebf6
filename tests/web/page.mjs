// The page in a real browser: Debian's chromium, headless, at a phone's size,
// driven by puppeteer-core (nothing downloads a browser). The test program that
// starts vzweb writes the cases to a JSON file and passes its name; when this
// script prints "change now" it makes a change on the server, which the open
// page must then show.
import axe from 'axe-core';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import puppeteer from 'puppeteer-core';

const cfg = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const phone = {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
const desktop = {width: 1280, height: 800};
let passed = 0;
let failed = 0;

function assert(condition, message) {
    if (!condition) throw new Error(message);
}
async function check(name, body) {
    try {
        await body();
        passed++;
        console.log(`PASS ${name}`);
    } catch (e) {
        failed++;
        console.log(`FAIL ${name}: ${e.message}`);
    }
}

const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'vzweb-chromium-'));
const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-features=Translate,MediaRouter'];
// Chromium refuses to start as root with its sandbox; CI runs as root.
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({executablePath: cfg.chromium, headless: true, userDataDir: userData, args});
const stdin = readline.createInterface({input: process.stdin});
const answers = stdin[Symbol.asyncIterator]();

async function open(viewport, javaScript = true) {
    const page = await browser.newPage();
    page.problems = [];
    page.on('console', (m) => {
        if (m.type() === 'error') page.problems.push(m.text());
    });
    page.on('pageerror', (e) => page.problems.push(String(e)));
    // A search overtaken by the next keystroke is aborted on purpose.
    page.on('requestfailed', (r) => {
        if (r.failure()?.errorText !== 'net::ERR_ABORTED') page.problems.push('failed: ' + r.url());
    });
    // Nothing but vzweb's own address may be asked for.
    page.on('request', (r) => {
        if (!r.url().startsWith(cfg.url) && !r.url().startsWith('data:')) page.problems.push('outside: ' + r.url());
    });
    await page.setViewport(viewport);
    await page.setJavaScriptEnabled(javaScript);
    return page;
}
async function names(page) {
    return page.$$eval('#results .card h2', (hs) => hs.map((h) => h.textContent));
}
async function noSidewaysScroll(page) {
    const [scroll, width] = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert(scroll <= width, `the page is ${scroll} px wide in a ${width} px window`);
}
async function accessible(page, scheme) {
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
    await page.evaluate(axe.source);
    const result = await page.evaluate(() => window.axe.run(document));
    const found = result.violations.map((v) => `${v.id} (${v.nodes.length}): ${v.help}`);
    assert(found.length === 0, `axe (${scheme}): ${found.join('; ')}`);
}
async function typeInto(page, letters) {
    await page.click('#q', {clickCount: 3});
    await page.keyboard.press('Backspace');
    await page.type('#q', letters, {delay: 20});
}
async function shot(page, name) {
    if (cfg.shots) await page.screenshot({path: path.join(cfg.shots, name + '.png'), fullPage: false});
}

try {
    const page = await open(phone);
    const client = await page.createCDPSession();
    await client.send('Network.enable');
    await client.send('Network.setCacheDisabled', {cacheDisabled: true});
    let bytes = 0;
    client.on('Network.loadingFinished', (e) => (bytes += e.encodedDataLength));

    await check('the page opens at a phone size without sideways scrolling', async () => {
        // The event stream stays open: the load is done when at most it is.
        await page.goto(cfg.url, {waitUntil: 'networkidle2'});
        const label = await page.$eval('label[for=q]', (l) => l.textContent);
        assert(label.startsWith('Строка сортировки записей'), 'the search field has its label: ' + label);
        await noSidewaysScroll(page);
        console.log(`first_load_bytes ${bytes}`);
        assert(bytes <= 60 * 1024, `the first load took ${bytes} bytes`);
    });
    await check('the page passes axe in light and dark', async () => {
        await accessible(page, 'light');
        await accessible(page, 'dark');
        await page.emulateMediaFeatures([]);
    });
    for (const c of cfg.cases) {
        await check(`typing «${c.letters}» shows the desktop's people`, async () => {
            await typeInto(page, c.letters);
            const expected = `Найдено: ${c.found} из ${c.total}`;
            await page.waitForFunction((t) => document.getElementById('count').textContent === t, {timeout: 10000},
                expected);
            await page.waitForFunction((n) => document.querySelectorAll('#results .card').length === n,
                {timeout: 10000}, c.names.length);
            const shown = await names(page);
            assert(JSON.stringify(shown) === JSON.stringify(c.names),
                `shown ${JSON.stringify(shown.slice(0, 3))}…, the desktop ${JSON.stringify(c.names.slice(0, 3))}…`);
            await noSidewaysScroll(page);
        });
    }
    await check('a card links the telephone, the mail and the site', async () => {
        await typeInto(page, cfg.change.letters);
        await page.waitForFunction(() => document.querySelectorAll('#results .card').length > 0);
        const links = await page.$$eval('#results .card dd a', (as) => as.map((a) => a.getAttribute('href')));
        assert(links.some((h) => h.startsWith('tel:')), 'a tel: link');
        assert(links.some((h) => h.startsWith('mailto:')), 'a mailto: link');
        assert(links.some((h) => h.startsWith('https://')), 'a site link');
        await shot(page, 'phone-light');
        await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'dark'}]);
        await shot(page, 'phone-dark');
        await page.emulateMediaFeatures([]);
    });
    await check('a change made on the server appears on the open page', async () => {
        await typeInto(page, cfg.change.letters);
        await page.waitForFunction(() => document.querySelectorAll('#results .card').length > 0);
        console.log('change now');
        await answers.next();
        await page.waitForFunction((n) => [...document.querySelectorAll('#results .card h2')]
            .some((h) => h.textContent === n), {timeout: 10000}, cfg.change.name);
    });
    await check("a record's own page", async () => {
        await typeInto(page, cfg.cases[0].letters);
        await page.waitForFunction((n) => document.querySelector('#results .card h2')?.textContent === n,
            {timeout: 10000}, cfg.cases[0].names[0]);
        // Clicked inside the page in one step: the list may be drawn again (an
        // answer or a change arriving) between finding the link and a click sent
        // from outside. The record's page is waited for by its address: the
        // search page's own address changes as it is typed in, which counts as a
        // navigation too.
        await page.evaluate(() => document.querySelector('#results .card h2 a').click());
        await page.waitForFunction(() => /\/record\/\d+$/.test(location.pathname) && document.querySelector('h1'),
            {timeout: 10000});
        assert(/\/record\/\d+$/.test(page.url()), 'at ' + page.url());
        const title = await page.$eval('h1', (h) => h.textContent);
        assert(title === cfg.cases[0].names[0], 'the record page shows ' + title);
        await noSidewaysScroll(page);
        await accessible(page, 'light');
        await accessible(page, 'dark');
        await page.emulateMediaFeatures([]);
    });
    await check('no console errors and no outside requests (the policy holds)', async () => {
        assert(page.problems.length === 0, page.problems.join('; '));
    });

    // Without scripts the page is read as a browser hands it over (DOM calls, no
    // script of the test's own: a page without JavaScript runs none either).
    const plain = await open(phone, false);
    const dom = await plain.createCDPSession();
    const html = async () => {
        const {root} = await dom.send('DOM.getDocument', {depth: 0});
        return (await dom.send('DOM.getOuterHTML', {nodeId: root.nodeId})).outerHTML;
    };
    const text = (s) => s.replace(/<[^>]*>/g, '').replace(/&quot;/g, '"').replace(/&#39;/g, "'")
        .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
    await check('without JavaScript the form finds the same people', async () => {
        await plain.goto(cfg.url);
        const c = cfg.cases[0];
        // The field is reached as from a keyboard: the home link first, then the search.
        await plain.keyboard.press('Tab');
        await plain.keyboard.press('Tab');
        await plain.keyboard.type(c.letters);
        await Promise.all([plain.waitForNavigation(), plain.keyboard.press('Enter')]);
        assert(plain.url().includes('?q='), 'the address carries the query: ' + plain.url());
        const page = await html();
        const count = text(page.match(/<p id="count"[^>]*>(.*?)<\/p>/)[1]);
        assert(count === `Найдено: ${c.found} из ${c.total}`, count);
        const shown = [...page.matchAll(/<h2>(.*?)<\/h2>/g)].map((m) => text(m[1]));
        assert(JSON.stringify(shown) === JSON.stringify(c.names), 'shown ' + JSON.stringify(shown.slice(0, 3)));
        assert(plain.problems.length === 0, plain.problems.join('; '));
    });

    const wide = await open(desktop);
    await check('the page at a desktop width', async () => {
        await wide.goto(cfg.url + '?q=' + encodeURIComponent(cfg.change.letters), {waitUntil: 'networkidle2'});
        await noSidewaysScroll(wide);
        await accessible(wide, 'light');
        await shot(wide, 'desktop-light');
        await wide.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'dark'}]);
        await shot(wide, 'desktop-dark');
        assert(wide.problems.length === 0, wide.problems.join('; '));
    });
} finally {
    await browser.close();
    stdin.close();
    fs.rmSync(userData, {recursive: true, force: true});
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
