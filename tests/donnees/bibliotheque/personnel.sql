-- The user's own notes, numbered by the base from 2^40.
INSERT INTO documents VALUES ('perso-notes', 'Mes notes', NULL, NULL, 2024, 'Usage personnel', 'fr', 'foyer', 'non');
INSERT INTO passages (document_id, page, repere, texte) VALUES ('perso-notes', NULL, NULL, 'Notre réserve d''eau est dans la cave.');
INSERT INTO passages (document_id, page, repere, texte) VALUES ('perso-notes', 3, NULL, 'Le robinet d''arrêt est sous l''évier.');
INSERT INTO passages (document_id, page, repere, texte) VALUES ('perso-notes', 3, NULL, 'Le plombier passe le mardi.');
INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;
