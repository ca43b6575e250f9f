import type { Component } from "svelte";

// What a page is opened on when another page sends the user there: the
// place and the scenario a finding or a plan is about.
export interface Cible {
  habitationId?: number;
  scenario?: string;
}

export type ModulePage = { default: Component<any> };

// Every page behind the lock is its own chunk, fetched the first time it
// opens, so that the entry script holds only the frame and the first
// screens (setting the code, unlocking), which App imports itself. A page
// added under pages/ is split the same way without a word here.
const pages = import.meta.glob<ModulePage>([
  "../pages/*.svelte",
  "!../pages/PremierDemarrage.svelte",
  "!../pages/Deverrouillage.svelte",
]);

export function chargeurPage(nom: string): () => Promise<ModulePage> {
  const chargeur = pages[`../pages/${nom}.svelte`];
  if (!chargeur) throw new Error(`no page named ${nom}`);
  return chargeur;
}
