// A form opened by a button takes the focus on its first field, so that a
// keyboard user carries on where the form appeared.
export function premierChamp(formulaire: HTMLElement): void {
  formulaire.querySelector<HTMLElement>("input:not([type=hidden]), select, textarea")?.focus();
}
