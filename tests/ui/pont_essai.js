// The browser tests' stand-in for the shell's bridge (app/plateforme/pont.js):
// the same window.tarvik, posting to the test server's /ipc/<name> and
// polling its /evenements for events and channel messages. Placed by the tests before the page's scripts.
(() => {
  "use strict";
  const ecouteurs = new Map();  // id -> [event, handler]
  const canaux = new Map();     // channel id -> handler
  let prochain = 1;
  let vus = 0;

  async function invoke(nom, args = {}, options = {}) {
    const brut = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const reponse = await fetch("/ipc/" + encodeURIComponent(nom), {
      method: "POST",
      headers: Object.assign({}, options.headers || {}, { "Content-Type": brut ? "application/octet-stream" : "application/json" }),
      body: brut ? args : JSON.stringify(args),
    });
    if (!reponse.ok) throw await reponse.text();
    const type = reponse.headers.get("Content-Type") || "";
    if (type.startsWith("application/json")) return reponse.json();
    return new Uint8Array(await reponse.arrayBuffer());
  }

  async function relever() {
    try {
      const liste = await (await fetch("/evenements?depuis=" + vus)).json();
      for (const e of liste) {
        vus = e.numero;
        if (e.canal !== undefined) {
          const gestionnaire = canaux.get(e.canal);
          if (gestionnaire) gestionnaire(e.message);
          continue;
        }
        for (const [id, [nom, gestionnaire]] of ecouteurs)
          if (nom === e.event) gestionnaire({ event: e.event, id, payload: e.payload });
      }
    } catch (_) {
      // the server is gone: the test is over
    }
  }
  // One poll at a time, so that nothing is handed twice; quicker while a
  // channel is open, so that a streamed answer shows in pieces.
  (async function boucle() {
    await relever();
    setTimeout(boucle, canaux.size > 0 ? 80 : 250);
  })();

  async function listen(evenement, gestionnaire) {
    const id = prochain++;
    ecouteurs.set(id, [evenement, gestionnaire]);
    return async () => ecouteurs.delete(id);
  }

  function canal(gestionnaire) {
    const id = prochain++;
    canaux.set(id, gestionnaire);
    return { id, fermer: () => canaux.delete(id), toJSON: () => id };
  }

  // The test server answers the program's schemes on the page's own origin.
  const base = (schema) => location.origin + "/schemas/" + schema + "/";
  Object.defineProperty(window, "tarvik", { value: Object.freeze({ invoke, listen, canal, base }) });
})();
