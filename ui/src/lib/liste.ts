// What a page gives the list component (composants/Liste.svelte) besides
// its rows: the filters, the sorts and the groupings it offers.
export interface FiltreListe<L> {
  nom: string;
  libelle: string;
  options: [string, string][];
  // The row's option value; the filter keeps the rows equal to the choice.
  valeur: (l: L) => string;
}

export interface TriListe<L> {
  cle: string;
  libelle: string;
  // None keeps the order the rows came in (the core's).
  comparer?: (a: L, b: L) => number;
}

export interface GroupementListe<L> {
  cle: string;
  libelle: string;
  // The row's group key and label.
  de: (l: L) => [string, string];
  // Group keys in the order to show them; others follow as they come.
  ordre?: string[];
}
