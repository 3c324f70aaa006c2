// monitor_page_test.js - the live monitor page in Chromium against the real
// service and its simulated device.
//
// Starts ZarvoCallerIDService in a temporary ZARVO_ROOT with the simulated
// device's control channel open, connects a 4-line device, opens the page
// in headless Chromium and follows one call on line 3: ring with a number,
// answer, hang-up; each step must show in tile 3 with its word, number and
// colour, while lines 5 to 8 stay "Inaccessible" at opacity 0.4. Runs in a
// network namespace with only loopback up (run_in_private_network.sh), so
// the machine has no Ethernet address and the page names the address the
// browser used. Saves a screenshot of the ringing line.
//
// usage: node monitor_page_test.js --service BIN --chromium BIN
//            --modules NODE_MODULES --screenshot PNG

"use strict";

const assert = require("node:assert/strict");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");

const SERVICE_PORT = 13647;  // the default Port, free in our own namespace
const CONTROL_PORT = 13648;
const PAGE_URL = `http://127.0.0.1:${SERVICE_PORT}/`;
const STATUS_URL = `http://127.0.0.1:${SERVICE_PORT}/Orvelle/Tamsk/CallerID/GetStatus`;
const STEP_TIMEOUT_MS = 20000;
const CHROMIUM_FLAGS = [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--no-first-run",
];
const RGB = {
  Idle: "rgb(211, 211, 211)",    // #d3d3d3
  Ring: "rgb(127, 255, 0)",      // #7fff00
  Answer: "rgb(255, 99, 71)",    // #ff6347
};

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) options[argv[i].replace(/^--/, "")] = argv[i + 1];
  for (const name of ["service", "chromium", "modules", "screenshot"]) {
    if (!options[name]) throw new Error(`missing --${name}`);
  }
  return options;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, check, timeoutMs = STEP_TIMEOUT_MS) {
  const giveUp = Date.now() + timeoutMs;
  let last;
  while (Date.now() < giveUp) {
    try {
      last = await check();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what} (last: ${last})`);
}

function httpGet(url) {
  return new Promise((resolve, reject) => {
    const request = http.get(url, (response) => {
      let body = "";
      response.setEncoding("utf8");
      response.on("data", (chunk) => { body += chunk; });
      response.on("end", () => resolve({ status: response.statusCode, body }));
    });
    request.on("error", reject);
    request.setTimeout(5000, () => request.destroy(new Error("no answer")));
  });
}

// The StatusModel as the REST API gives it right now (null while it is no
// JSON yet, e.g. "initializing.").
async function statusModel() {
  const answer = await httpGet(STATUS_URL);
  if (answer.status !== 200) return null;
  try {
    return JSON.parse(JSON.parse(answer.body).result[0]);
  } catch (e) {
    return null;
  }
}

// The simulated device's control channel: one command line, one answer.
class ControlChannel {
  async connect() {
    this.socket = await waitFor("the device's control channel", () => new Promise((resolve) => {
      const socket = net.connect(CONTROL_PORT, "127.0.0.1", () => resolve(socket));
      socket.on("error", () => resolve(null));
    }));
    this.socket.setEncoding("utf8");
    this.buffered = "";
    this.waiting = [];
    this.socket.on("data", (chunk) => {
      this.buffered += chunk;
      let end;
      while ((end = this.buffered.indexOf("\n")) >= 0) {
        const line = this.buffered.slice(0, end).replace(/\r$/, "");
        this.buffered = this.buffered.slice(end + 1);
        const next = this.waiting.shift();
        if (next) next(line);
      }
    });
  }
  send(command) {
    return new Promise((resolve) => {
      this.waiting.push(resolve);
      this.socket.write(command + "\n");
    });
  }
  async expectOK(command) {
    const answer = await this.send(command);
    assert.equal(answer, "OK", `${command} -> ${answer}`);
  }
  close() { if (this.socket) this.socket.destroy(); }
}

// Tile n as the browser shows it.
function readTile(page, n) {
  return page.evaluate((line) => {
    const tile = document.getElementById("line-" + line);
    if (!tile) return null;
    const style = getComputedStyle(tile);
    return {
      name: tile.querySelector(".line-name").textContent,
      status: tile.querySelector(".line-status").textContent,
      number: tile.querySelector(".line-number").textContent,
      background: style.backgroundColor,
      opacity: style.opacity,
      visible: tile.classList.contains("visible"),
    };
  }, n);
}

// Waits until tile n shows `status` with its colour settled (the colour
// changes over a 0.5 s transition).
async function waitForTile(page, n, status, extra = () => true) {
  return waitFor(`tile ${n} to show ${status}`, async () => {
    const tile = await readTile(page, n);
    return tile && tile.status === status && tile.background === RGB[status] && extra(tile) ?
      tile : false;
  });
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const { chromium } = require(path.resolve(options.modules, "playwright-core"));
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "zarvo-browser-root-"));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zarvo-browser-profile-"));
  const serviceLog = path.join(root, "service-output.txt");
  let service;
  let browser;
  const control = new ControlChannel();
  const checks = [];
  const check = (what) => { checks.push(what); console.log(`ok - ${what}`); };

  try {
    const output = fs.openSync(serviceLog, "w");
    service = spawn(options.service, [], {
      env: { ...process.env, ZARVO_ROOT: root, ZARVO_DEVICE_CONTROL: `127.0.0.1:${CONTROL_PORT}` },
      stdio: ["ignore", output, output],
    });
    await waitFor("the service to answer", async () => (await httpGet(PAGE_URL)).status === 200);

    await control.connect();
    await control.expectOK("connect 4 3333 ZSIM-4 FW 1.0");
    await waitFor("the device to be connected", async () => {
      const model = await statusModel();
      return model && model.Line4 && model.Line4.Status === "Idle";
    });

    browser = await chromium.launchPersistentContext(profile, {
      executablePath: options.chromium,
      headless: true,
      args: CHROMIUM_FLAGS,
      viewport: { width: 1000, height: 700 },
    });
    const page = browser.pages()[0] || (await browser.newPage());
    const statusRequests = [];
    page.on("request", (request) => {
      if (request.url().includes("/Orvelle/")) statusRequests.push(request.url());
    });
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(String(error)));
    const response = await page.goto(PAGE_URL);
    assert.equal(response.status(), 200);
    assert.equal(await page.title(), "ZarvoCallerID");

    // Without an Ethernet address the page polls the address it came from.
    await waitFor("the page to poll", () => statusRequests.length >= 5);
    assert.ok(statusRequests.every((url) => url === STATUS_URL), statusRequests[0]);
    check("the page polls GetStatus at the address the browser used");

    // Lines 1-4 idle, 5-8 inaccessible and dimmed.
    for (let n = 1; n <= 8; n++) {
      const expected = n <= 4 ? "Idle" : "Inaccessible";
      const tile = await waitFor(`tile ${n} to show ${expected}`, async () => {
        const t = await readTile(page, n);
        return t && t.status === expected && t.visible && t.opacity === (n <= 4 ? "1" : "0.4") ?
          t : false;
      });
      assert.equal(tile.name, `Line ${n}`);
      assert.equal(tile.number, "");
    }
    check("lines 1-4 show Idle, lines 5-8 show Inaccessible at opacity 0.4");

    // The page's own timed steps: the title moves to the corner, the
    // panel fades in.
    await waitFor("the title to settle and the panel to fade in", async () => {
      const now = await page.evaluate(() => [
        getComputedStyle(document.getElementById("title")).fontSize,
        getComputedStyle(document.getElementById("callerIDPanel")).opacity,
      ]);
      return now[0] === "30px" && now[1] === "1";
    });
    const layout = await page.evaluate(() => {
      const title = document.getElementById("title").getBoundingClientRect();
      const panel = getComputedStyle(document.getElementById("callerIDPanel"));
      const rows = [...document.querySelectorAll("#statusTable tr")].slice(1).map((row) => ({
        word: row.cells[1].textContent,
        colour: getComputedStyle(row.querySelector("div")).backgroundColor,
      }));
      return {
        titleTop: title.top, titleLeft: title.left,
        panelWidth: panel.width, panelHeight: panel.height,
        caption: document.querySelector(".panel-caption").innerText.replace(/\s+/g, " ").trim(),
        rows,
      };
    });
    assert.equal(layout.titleTop, 20);
    assert.equal(layout.titleLeft, 20);
    assert.equal(layout.panelWidth, "400px");
    assert.equal(layout.panelHeight, "400px");
    assert.equal(layout.caption, "Realtime CallerID Monitor Orvelle Tamsk");
    assert.deepEqual(layout.rows, [
      { word: "Inaccessible", colour: "rgb(184, 184, 184)" },
      { word: "Hang Up", colour: "rgb(255, 255, 224)" },
      { word: "Disconnect", colour: "rgb(128, 128, 128)" },
      { word: "Idle", colour: "rgb(211, 211, 211)" },
      { word: "Dial", colour: "rgb(255, 69, 0)" },
      { word: "Ring", colour: "rgb(127, 255, 0)" },
      { word: "Answer", colour: "rgb(255, 99, 71)" },
    ]);
    check("title, panel, caption and legend as specified");

    // A ring on line 3 with the caller's number. Rings in the device
    // monitor's first moments are only consumed, so ring until one counts.
    await waitFor("line 3 to ring", async () => {
      const model = await statusModel();
      if (model && model.Line3.Status === "Ring") return true;
      await control.expectOK("ring 3");
      await sleep(300);
      return false;
    });
    await control.expectOK("callerid 3 09121234567");
    const ringing = await waitFor("the number in the status", async () => {
      const model = await statusModel();
      return model && model.Line3.Status === "Ring" && model.Line3.Number ? model.Line3 : false;
    });
    assert.match(ringing.Number, /9121234567$/);
    const ringTile = await waitForTile(page, 3, "Ring", (t) => t.number === ringing.Number);
    assert.ok(!ringTile.number.includes('"'));
    assert.equal(ringTile.opacity, "1");
    check(`tile 3 turns #7fff00 and shows Ring and ${ringTile.number} without quotes`);
    for (const n of [1, 2, 4]) assert.equal((await readTile(page, n)).status, "Idle");
    await page.screenshot({ path: options.screenshot, fullPage: true });
    check(`screenshot saved to ${options.screenshot}`);

    await control.expectOK("answer 3");
    await waitForTile(page, 3, "Answer", (t) => t.number === ringing.Number);
    check("the answer turns tile 3 to Answer (#ff6347)");

    await control.expectOK("hookon 3");
    await waitForTile(page, 3, "Idle", (t) => t.number === "");
    check("the hang-up brings tile 3 back to Idle");

    for (let n = 5; n <= 8; n++) {
      const tile = await readTile(page, n);
      assert.equal(tile.status, "Inaccessible");
      assert.equal(tile.opacity, "0.4");
    }
    assert.deepEqual(pageErrors, []);
    console.log(`${checks.length} passed, 0 failed`);
  } catch (error) {
    console.error(`not ok - ${error.stack || error}`);
    if (fs.existsSync(serviceLog)) {
      console.error("--- service output ---\n" + fs.readFileSync(serviceLog, "utf8"));
    }
    console.log(`${checks.length} passed, 1 failed`);
    process.exitCode = 1;
  } finally {
    control.close();
    if (browser) await browser.close().catch(() => {});
    if (service && service.exitCode === null) {
      const ended = new Promise((resolve) => service.once("exit", resolve));
      service.kill("SIGTERM");
      await Promise.race([ended, sleep(10000)]);
      if (service.exitCode === null) service.kill("SIGKILL");
    }
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(root, { recursive: true, force: true });
  }
}

main();
