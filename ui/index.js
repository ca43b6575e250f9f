// Placeholder page: proves the bridge by calling one command of the core
// (statut when the program has it, else the update state) and showing the answer.
"use strict";

async function appeler() {
  try {
    return ["statut", await window.tarvik.invoke("statut", {})];
  } catch (erreur) {
    if (!String(erreur).includes("not found")) throw erreur;
  }
  return ["plugin:versions|etat", await window.tarvik.invoke("plugin:versions|etat", {})];
}

const etat = document.getElementById("etat");
if (!window.tarvik) {
  etat.textContent = "Le pont vers le programme est absent.";
  etat.className = "erreur";
} else {
  appeler().then(
    ([commande, reponse]) => {
      etat.textContent = "Le programme répond.";
      etat.className = "ok";
      document.getElementById("commande").textContent = "Commande : " + commande;
      document.getElementById("reponse").textContent = JSON.stringify(reponse, null, 2);
      console.log("tarvik-reponse " + JSON.stringify({ commande, reponse }));
    },
    (erreur) => {
      etat.textContent = "Erreur : " + erreur;
      etat.className = "erreur";
      console.log("tarvik-erreur " + erreur);
    });
}
