// A form opened by a button takes the focus on its first field, so that a
// keyboard user carries on where the form appeared. Escape leaves it as it
// leaves a dialog, through the form's own cancel button, and the focus goes
// back to what opened it (or to the page's title when that is gone).
export function premierChamp(formulaire: HTMLElement): { destroy(): void } {
  const avant = document.activeElement;
  formulaire.querySelector<HTMLElement>("input:not([type=hidden]), select, textarea")?.focus();
  const echap = (e: KeyboardEvent) => {
    if (e.key !== "Escape" || e.defaultPrevented) return;
    const annuler = [...formulaire.querySelectorAll<HTMLButtonElement>("button[data-annuler]")]
      .filter((b) => b.closest("form") === formulaire)
      .at(-1);
    if (!annuler || annuler.disabled) return;
    e.preventDefault();
    annuler.click();
    // Once the page has redrawn without the form.
    setTimeout(() => {
      if (document.activeElement && document.activeElement !== document.body) return;
      if (avant instanceof HTMLElement && avant !== document.body && avant.isConnected) avant.focus();
      else focaliserTitre(document.getElementById("contenu"));
    });
  };
  formulaire.addEventListener("keydown", echap);
  return { destroy: () => formulaire.removeEventListener("keydown", echap) };
}

function focaliserTitre(zone: HTMLElement | null): boolean {
  const titre = zone?.querySelector<HTMLElement>("h1");
  if (!titre) return false;
  titre.tabIndex = -1;
  titre.focus({ preventScroll: true });
  return true;
}

// A page just opened: the window back at its top and the focus on the
// page's title once the page has drawn it (pages load on first use). A
// page sent to one of its parts and already holding the focus there keeps it.
export function arriverSurLaPage(zone: HTMLElement): () => void {
  window.scrollTo(0, 0);
  // The control that changed the page (a menu entry, a tab, a page's link).
  const declencheur = document.activeElement;
  const essayer = () => {
    if (!zone.querySelector("h1")) return false;
    const actif = document.activeElement;
    if (!(actif instanceof HTMLElement && actif !== zone && actif !== declencheur && zone.contains(actif))) focaliserTitre(zone);
    window.scrollTo(0, 0);
    return true;
  };
  if (essayer()) return () => {};
  const guet = new MutationObserver(() => essayer() && guet.disconnect());
  guet.observe(zone, { childList: true, subtree: true });
  return () => guet.disconnect();
}

// The skip link's target: the page's title, or the content itself.
export function allerAuContenu(zone: HTMLElement): void {
  if (!focaliserTitre(zone)) zone.focus();
  zone.scrollIntoView({ block: "start" });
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
