// The interface's bridge to the native core, placed by the shell at the
// start of the interface's own pages only: window.tarvik.invoke(name, args)
// posts a command and returns a promise of its answer; listen(event,
// handler) follows the program's events; canal(handler) opens a streaming
// channel whose id a command takes as its argument; base(scheme) is the
// address the program's scheme answers under ("pelmun://localhost/").
(() => {
  "use strict";
  if (!location.href.startsWith("interface://app/")) return;
  const cle = "@CLE_INVOCATION@";
  const ecouteurs = new Map();  // event -> Map(id -> handler)
  const canaux = new Map();     // id -> handler
  let prochainCanal = 1;

  async function invoke(nom, args = {}, options = {}) {
    const brut = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const entetes = Object.assign({}, options.headers || {}, {
      "Content-Type": brut ? "application/octet-stream" : "application/json",
      "Tarvik-Cle": cle,
    });
    const reponse = await fetch("ipc://localhost/" + encodeURIComponent(nom), {
      method: "POST",
      headers: entetes,
      body: brut ? args : JSON.stringify(args),
    });
    if (!reponse.ok) throw await reponse.text();
    const type = reponse.headers.get("Content-Type") || "";
    if (type.startsWith("application/json")) return reponse.json();
    return new Uint8Array(await reponse.arrayBuffer());
  }

  async function listen(evenement, gestionnaire) {
    const id = await invoke("plugin:event|listen", { event: evenement, handler: 0 });
    if (!ecouteurs.has(evenement)) ecouteurs.set(evenement, new Map());
    ecouteurs.get(evenement).set(id, gestionnaire);
    return () => {
      const liste = ecouteurs.get(evenement);
      if (liste) liste.delete(id);
      return invoke("plugin:event|unlisten", { event: evenement, eventId: id });
    };
  }

  function canal(gestionnaire) {
    const id = prochainCanal++;
    canaux.set(id, gestionnaire);
    return { id, fermer: () => canaux.delete(id), toJSON: () => id };
  }

  const recevoir = (evenement, charge) => {
    const liste = ecouteurs.get(evenement);
    if (!liste) return;
    for (const [id, gestionnaire] of liste) gestionnaire({ event: evenement, id, payload: charge });
  };
  const recevoirCanal = (id, message) => {
    const gestionnaire = canaux.get(id);
    if (gestionnaire) gestionnaire(message);
  };
  Object.defineProperty(window, "__TARVIK_EVENEMENT__", { value: recevoir });
  Object.defineProperty(window, "__TARVIK_CANAL__", { value: recevoirCanal });
  const base = (schema) => schema + "://localhost/";
  Object.defineProperty(window, "tarvik", { value: Object.freeze({ invoke, listen, canal, base }) });
})();
