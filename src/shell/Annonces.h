// Changes a screen reader must hear as they happen (a help line that tells what to do next):
// the accessibility event goes out explicitly, whatever the widget sends by itself.
#pragma once

class QAccessibleEvent;
class QObject;

// Tells assistive technology that the accessible name of `objet` changed (a label's name is its
// text), so that the reader speaks the new words.
void annoncerNomChange(QObject* objet);

// Where accessibility events go: Qt's QAccessible::updateAccessibility, or what a test puts in
// its place to see them (Qt drops every event while no reader is attached). Returns the previous
// one.
using DiffuseurAccessibilite = void (*)(QAccessibleEvent* evenement);
DiffuseurAccessibilite remplacerDiffuseurAccessibilite(DiffuseurAccessibilite diffuseur);
