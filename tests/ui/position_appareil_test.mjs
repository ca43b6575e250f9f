// The rates at which the map page reports the device's position to the
// core (ui/src/lib/position_appareil.ts, compiled with the interface's own
// TypeScript), on a clock and timers of the test's own: the core stamps
// each report as new, so a reading may be sent again only while it is
// less than 90 s old, and with speed 0.
//
//   node --test tests/ui/position_appareil_test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const racine = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const ts = createRequire(join(racine, "ui", "package.json"))("typescript");
const { outputText } = ts.transpileModule(readFileSync(join(racine, "ui", "src", "lib", "position_appareil.ts"), "utf8"), {
  compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
});
const { SignalementPosition } = await import("data:text/javascript;base64," + Buffer.from(outputText).toString("base64"));

const DEBUT = 1_760_000_000_000;
// One metre of ground in degrees of latitude.
const METRE = 8.993203637245379e-6;

// A page's reporting on the test's clock: `avancer` runs the timers that fall due.
function page() {
  let t = DEBUT;
  let minuteries = [];
  const envois = [];
  const signalement = new SignalementPosition((position) => envois.push({ s: (t - DEBUT) / 1000, ...position }), {
    maintenant: () => t,
    programmer: (action, ms) => {
      const m = { quand: t + ms, action };
      minuteries.push(m);
      return m;
    },
    annuler: (m) => (minuteries = minuteries.filter((x) => x !== m)),
  });
  return {
    signalement,
    envois,
    // A reading `age` ms old, `nord` metres north of the first.
    lire: ({ nord = 0, age = 0, vitesseMs = 1.4 } = {}) =>
      signalement.lecture({ latitude: 48.852 + nord * METRE, longitude: 2.31, altitudeM: 35, precisionM: 12, vitesseMs, capDeg: 90, le_ms: t - age }),
    avancer(ms) {
      const fin = t + ms;
      for (;;) {
        minuteries.sort((a, b) => a.quand - b.quand);
        const m = minuteries[0];
        if (!m || m.quand > fin) break;
        minuteries.shift();
        t = m.quand;
        m.action();
      }
      t = fin;
    },
  };
}

test("one reading is sent again 45 s later with speed 0, and no more once it is 90 s old", () => {
  const p = page();
  p.lire();
  p.avancer(600_000);
  assert.deepEqual(p.envois, [
    { s: 0, latitude: 48.852, longitude: 2.31, altitudeM: 35, precisionM: 12, vitesseMs: 1.4, capDeg: 90 },
    { s: 45, latitude: 48.852, longitude: 2.31, altitudeM: 35, precisionM: 12, vitesseMs: 0, capDeg: 90 },
  ]);

  // The reading's own time counts, not when it came: 50 s old, it is not sent again.
  const q = page();
  q.lire({ age: 50_000 });
  q.avancer(600_000);
  assert.deepEqual(q.envois.map((e) => e.s), [0]);
});

test("a reading is reported when it moved 15 m or 5 s after the last report", () => {
  const p = page();
  const cas = [
    // [seconds since the previous step, metres north, reported]
    [0, 0, true],
    [2, 5, false],
    [1, 20, true],
    [4, 34, false],
    [1, 34, true],
    [1, 48.9, false],
    [0, 49.1, true],
  ];
  for (const [pas, nord, signalee] of cas) {
    p.avancer(pas * 1000);
    const avant = p.envois.length;
    p.lire({ nord });
    assert.equal(p.envois.length - avant, signalee ? 1 : 0, `${nord} m`);
  }
});

test("the newest reading is the one sent again, 45 s after the last report", () => {
  const p = page();
  p.lire();
  p.avancer(2_000);
  p.lire({ nord: 3, vitesseMs: 0.5 }); // too close and too soon to be reported itself
  p.avancer(43_000);
  assert.deepEqual(p.envois.map((e) => [e.s, Math.round((e.latitude - 48.852) / METRE), e.vitesseMs]), [[0, 0, 1.4], [45, 3, 0]]);
  p.avancer(15_000);
  p.lire({ nord: 40 });
  p.avancer(100_000);
  assert.deepEqual(p.envois.map((e) => e.s), [0, 45, 60, 105], "the timer starts again from each report");

  const q = page();
  q.lire();
  q.signalement.arreter();
  q.avancer(100_000);
  assert.equal(q.envois.length, 1, "the page left: nothing more");
});
