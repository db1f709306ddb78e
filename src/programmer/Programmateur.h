// The key programmer's presence and firmware: the search on the remembered port and then on every
// port, its model and version, and the loading of a newer firmware image into it.
#pragma once

#include "programmer/EmiRecep.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Whether the last CheckProgrammer on the link found the programmer; screens set it false when
// they lose it.
bool& ProgrammerFound(LiaisonSerie& liaison);

// The long operation under way on the link; a firmware load stops when it changes under it.
qint16& OperationState(LiaisonSerie& liaison);
inline constexpr qint16 kEtatVerification = 18;
inline constexpr qint16 kEtatVerifie = 9;
inline constexpr qint16 kEtatMiseAJour = 8;
inline constexpr qint16 kEtatEffacement = 12;
inline constexpr qint16 kEtatFinChargement = 13;

// The remembered port (per-user setting ZezoVud / Configuration / ProgPort); 0 for none.
int PortMemorise();
void MemoriserPort(int numero);

// Finds the programmer (FindProgrammer), keeps the outcome in ProgrammerFound and hands it to
// `afficherFeu` (the screen's green or red light). Firmware images are looked for in `dossier`.
bool CheckProgrammer(LiaisonSerie& liaison, const QString& dossier,
                     const std::function<void(bool trouve)>& afficherFeu = {});
// Looks on the remembered port, then on every port; remembers the port found, reads the version
// and loads a newer firmware from `dossier` when there is one. The link is left open on the
// programmer's port.
bool FindProgrammer(LiaisonSerie& liaison, const QString& dossier);
// The check part of FindProgrammer without the load, for a screen that only reads a key: whether
// the programmer found on the link would be loaded with a newer image from `dossier`.
bool MiseAJourAttendue(LiaisonSerie& liaison, const QString& dossier);
// The search part of FindProgrammer: the remembered port, then the scan; remembers the port found.
bool ChercherProgrammateur(LiaisonSerie& liaison);
// 0 when the programmer answers a Ping on port `numero` with a whole, well-formed Ping answer
// (address, command, length, challenge answer, check byte, identity); the port is left open.
int ProbePort(LiaisonSerie& liaison, int numero);
// Probes every port that opens, in ascending order; every port is left closed.
bool ScanForProgrammer(LiaisonSerie& liaison);
// "81.07": model and version of the programmer; empty when it does not answer.
QString ReadProgrammerVersion(LiaisonSerie& liaison);

// Firmware images: 0x1C000 bytes, model and version in bytes 0x1BFFC and 0x1BFFD.
inline constexpr int kTailleImage = 0x1C000;
inline constexpr int kOctetModeleImage = 0x1BFFC;
inline constexpr int kOctetVersionImage = 0x1BFFD;
inline constexpr int kTailleMorceau = 32;

// "V81.08"; empty when either byte is 255; "(non disponible)" for an image too short.
QString FirmwareVersionText(const QByteArray& image);
// The image file for a programmer version ("81" prog.prg, "82" progusb1.prg, "83" progusb2.prg)
// in `dossier`; empty for other models.
QString FichierFirmware(const QString& dossier, const QString& versionProgrammateur);
// Why `image` may not be loaded into a programmer reporting `versionProgrammateur` ("81.07"):
// not the full size, no model and version, or another model's image (not looked at without a
// version). Empty when it may. Every firmware path asks this before anything is erased.
QString RefusImage(const QByteArray& image, const QString& versionProgrammateur = {});
// Whether an image reporting `versionImage` is to be loaded into a programmer reporting
// `versionProgrammateur`: newer, and not older than V81.08 (texts compared by character code).
bool MiseAJourDue(const QString& versionImage, const QString& versionProgrammateur);

// Image bytes [debut, fin) loaded into region 1 or 2; an empty range when the image cannot fill it.
struct PlageRegion {
    int debut = 0;
    int fin = 0;
};
PlageRegion plageRegion(int region, qsizetype tailleImage);
int nombreMorceaux(int region, qsizetype tailleImage);

// Loads one firmware region: 0 loaded, 1 failed, -1 stopped because OperationState changed.
// `progression` is told after each chunk how many of the region's chunks went.
int LoadFirmwareRegion(LiaisonSerie& liaison, quint8 adresse, const QString& textePing, qint16 etat,
                       int region, const QByteArray& image,
                       const std::function<void(int faits, int total)>& progression = {});
// Both regions, as the update does them (the key, the state, the progress of the whole load):
// 0 loaded, otherwise the result of the region that failed. The image is checked by the caller
// (RefusImage).
int ChargerFirmware(LiaisonSerie& liaison, const QByteArray& image,
                    const std::function<void(int faits, int total)>& progression = {});
