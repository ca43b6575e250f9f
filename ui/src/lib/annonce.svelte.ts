// The confirmation of the last done action ("Membre enregistré."), shown by
// the frame in one live region over the page's foot rather than inside the
// page, so that its arrival never moves what is under the pointer.
class Annonce {
  texte = $state("");
}
export const annonce = new Annonce();
