-- A small library: a guide with pages, a legal code with article anchors
-- (12, 12 again, 120, and one whose number holds LIKE's wildcards), a
-- document without passages.
INSERT INTO documents VALUES ('guide', 'Guide', 'Éditions du Test', '2e édition, 2021', 2021, 'CC BY', 'fr', 'survie', 'oui');
INSERT INTO documents VALUES ('code', 'Code civil', NULL, NULL, NULL, 'public', NULL, 'droit', 'oui');
INSERT INTO documents VALUES ('vide', 'Aucun passage', 'X', NULL, 1999, NULL, 'en', 'autres', 'non');
INSERT INTO passages VALUES (1, 'guide', 11, NULL, 'Préparer un sac d''urgence pour la famille.', NULL);
INSERT INTO passages VALUES (2, 'guide', 12, NULL, 'Stocker l''eau potable : trois litres par personne et par jour.', NULL);
INSERT INTO passages VALUES (3, 'guide', 12, NULL, 'Renouveler l''eau stockée tous les six mois.', NULL);
INSERT INTO passages VALUES (4, 'guide', 13, NULL, 'Filtrer puis faire bouillir une eau douteuse.', NULL);
INSERT INTO passages VALUES (5, 'code', 12, 'art. 12, alinéa 1', 'Texte de l''article douze.', NULL);
INSERT INTO passages VALUES (6, 'code', NULL, 'Art. 12, alinéa 2', 'Suite de l''article douze.', NULL);
INSERT INTO passages VALUES (7, 'code', NULL, 'art. 120, alinéa 1', 'Texte de l''article cent vingt.', NULL);
INSERT INTO passages VALUES (8, 'guide', 14, NULL, 'Garder une radio à piles.', NULL);
INSERT INTO passages VALUES (9, 'guide', 15, NULL, 'Noter les numéros d''urgence.', NULL);
INSERT INTO passages VALUES (10, 'code', NULL, 'art. 1%_, alinéa 1', 'Article au numéro étrange.', NULL);
INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;
