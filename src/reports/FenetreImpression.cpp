// The printout window.
#include "reports/FenetreImpression.h"

#include "shell/Dialogues.h"
#include "shell/Fichiers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Checks whether the system's fixed font really has a fixed pitch before trusting it.
// setFixedPitch and the point size are then applied in either case.
QFont policeFixe(qreal taille) {
    QFont police = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!QFontInfo(police).fixedPitch()) {
        // Platforms without a fixed-width system font still have the generic family.
        police.setFamily(QStringLiteral("monospace"));
        police.setStyleHint(QFont::TypeWriter);
    }
    police.setFixedPitch(true);
    police.setPointSizeF(taille);
    return police;
}

// An unreadable file yields an empty string, so the window opens with an empty view rather than
// failing.
QString lireImpression(const QString& chemin) {
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return {};
    QString texte = decoderCp1252(fichier.readAll());
    // The report is written with CR LF. For example, "a\r\nb\r\n" becomes "a\nb" after this line
    // and the chop below.
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The last line ends like the others; the view has no empty line after it.
    if (texte.endsWith(QLatin1Char('\n')))
        texte.chop(1);
    return texte;
}

QPushButton* bouton(const char* nom, const QString& texte, QWidget* parent) {
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(QLatin1String(nom));
    // With autoDefault off, none of the buttons becomes the dialog's default, so Enter does not
    // press one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

FenetreImpression::FenetreImpression(const QString& chemin, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QFileInfo(chemin).fileName() + QStringLiteral(" - ") + kTitreProgramme);
    m_texte = new QPlainTextEdit(this);
    m_texte->setObjectName(QStringLiteral("TxtImpression"));
    m_texte->setReadOnly(true);
    m_texte->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_texte->setFont(policeFixe(10));
    m_texte->setPlainText(lireImpression(chemin));

    m_texte->setAccessibleName(QStringLiteral("Texte de l'impression"));

    auto* imprimer = bouton("CmdImprimer", QStringLiteral("&Imprimer..."), this);
    auto* pdf = bouton("CmdEnregistrerPdf", QStringLiteral("Enregistrer en &PDF..."), this);
    auto* fermer = bouton("CmdFermer", QStringLiteral("&Fermer"), this);
    connect(imprimer, &QPushButton::clicked, this, &FenetreImpression::imprimer);
    connect(pdf, &QPushButton::clicked, this, &FenetreImpression::choisirPdf);
    connect(fermer, &QPushButton::clicked, this, &QDialog::accept);

    auto* boutons = new QHBoxLayout;
    boutons->addWidget(imprimer);
    boutons->addWidget(pdf);
    boutons->addStretch();
    boutons->addWidget(fermer);
    auto* disposition = new QVBoxLayout(this);
    disposition->addWidget(m_texte);
    disposition->addLayout(boutons);

    // Wide enough for the 80 columns of the report.
    const QFontMetrics mesure(m_texte->font());
    // Uses 84 'M' widths, more than the 80 columns, plus 60 pixels for the frame, so that no
    // report line needs horizontal scrolling; the height is a fixed 640.
    resize(mesure.horizontalAdvance(QString(84, QLatin1Char('M'))) + 60, 640);
}

QString FenetreImpression::texte() const {
    return m_texte->toPlainText();
}

// The report in a fixed-width font that fits its 80 columns on the page's width.
void FenetreImpression::mettreEnPage(QPagedPaintDevice& support) const {
    // Renders into a separate document with a 9-point font, leaving the 10-point on-screen view
    // untouched. QTextDocument::print splits the text across as many A4 pages as it needs.
    support.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    QTextDocument document;
    document.setDefaultFont(policeFixe(9));
    document.setPlainText(texte());
    document.print(&support);
}

void FenetreImpression::imprimer() {
    // If the dialog is cancelled, nothing is printed.
    QPrinter imprimante(QPrinter::HighResolution);
    QPrintDialog dialogue(&imprimante, this);
    if (dialogue.exec() == QDialog::Accepted)
        mettreEnPage(imprimante);
}

bool FenetreImpression::enregistrerPdf(const QString& cheminPdf) const {
    // Readable by its owner only, as the database: the printout holds the door codes.
    QSaveFile fichier(cheminPdf);
    if (!fichier.open(QIODevice::WriteOnly) ||
        !fichier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    {
        QPdfWriter pdf(&fichier);
        pdf.setTitle(windowTitle());
        pdf.setCreator(kTitreProgramme);
        mettreEnPage(pdf);
    }
    // If the commit is not reached, QSaveFile discards the temporary file on destruction.
    return fichier.error() == QFileDevice::NoError && fichier.commit();
}

// Offers Impressions.pdf in the Documents folder. An empty path means the person cancelled.
void FenetreImpression::choisirPdf() {
    const QString dossier = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString chemin = dialogues().choisirFichierEnregistrement(
        QDir(dossier).filePath(QStringLiteral("Impressions.pdf")),
        {QStringLiteral("Fichiers PDF (*.pdf)")}, 0);
    if (chemin.isEmpty())
        return;
    // The suffix is added only when none was typed. For example, "rapport" becomes "rapport.pdf",
    // while "rapport.txt" is kept as it is.
    if (QFileInfo(chemin).suffix().isEmpty())
        chemin += QStringLiteral(".pdf");
    if (!enregistrerPdf(chemin))
        dialogues().avertir(
            LireTexte("MsgBox", "ErrImpPdf", "Impossible d'enregistrer le fichier PDF :") +
            QStringLiteral("\r\n") + chemin);
}

// The window is modal and parented to the active window, which may be null; the call blocks until
// the window closes.
void afficherFenetreImpression(const QString& chemin) {
    FenetreImpression fenetre(chemin, QApplication::activeWindow());
    fenetre.exec();
}
