// Counts the commands under way, so that the page shows progress for every
// action that takes a noticeable time.
class Occupation {
  enCours = $state(0);

  commencer(): () => void {
    this.enCours += 1;
    let fini = false;
    return () => {
      if (fini) return;
      fini = true;
      this.enCours -= 1;
    };
  }
}

export const occupation = new Occupation();
