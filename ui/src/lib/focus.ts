// A form opened by a button takes the focus on its first field, so that a
// keyboard user carries on where the form appeared.
export function premierChamp(formulaire: HTMLElement): void {
  formulaire.querySelector<HTMLElement>("input:not([type=hidden]), select, textarea")?.focus();
}

// Escape in a form opened at a row closes it, as its Cancel button does.
export function echapper(formulaire: HTMLElement, annuler: () => void) {
  const touche = (e: KeyboardEvent) => {
    if (e.key !== "Escape") return;
    e.preventDefault();
    annuler();
  };
  formulaire.addEventListener("keydown", touche);
  return { update: (a: () => void) => (annuler = a), destroy: () => formulaire.removeEventListener("keydown", touche) };
}
