// The key display of the key screens: serial field, type picture, colour bands and SMUC code,
// and the programmer light.
#pragma once

#include "keys/CycleLecture.h"

class QLabel;
class QLineEdit;

// A key screen's display elements.
struct ElementsCle {
    QLineEdit* serie = nullptr;    // TxtSerGrav (TxtDerCleLue on the batch screen)
    QLabel* image = nullptr;       // ImgCle
    QLabel* couleur1 = nullptr;    // LabCouleur1
    QLabel* couleur2 = nullptr;    // LabCouleur2
    QLineEdit* smuc = nullptr;     // txtSMUC
    QLabel* legendeSmuc = nullptr; // lblSMUC
};

// Shows a key: its SMUC code (field and caption hidden when it has none), its serial, its type
// picture (kept as it was for a type without one) and its colour bands (kept as they were for a
// code outside the colour table). Fills `cle` with serial, type, colour, HF flag and time range.
void AfficheCle(const ElementsCle& elements, CleCourante& cle, const QString& smuc,
                const QString& serie, int type, int couleur);

// The programmer light in `image`: the picture "FeuVert" when found, "FeuRouge" otherwise (the
// picture's name is kept in the label's property "image").
void afficherFeuProgrammateur(QLabel* image, bool trouve);
