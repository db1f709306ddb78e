// The key lying on the emulated programmer. The emulator hands every key-memory command to it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace progsim {

class CleEmulee {
public:
    virtual ~CleEmulee() = default;

    // What KeyIdentity reports: the type byte and the serial bytes s0 to s3.
    virtual quint8 octetType() const = 0;
    virtual QByteArray serie() const = 0;
    // The serial that memory answers echo: another key's when another key answers for it.
    virtual QByteArray serieEchoee() const { return serie(); }

    // A 16-byte unit of memory: a block of a Mifare key, or the four pages from `unite` on of an
    // Ultralight key. False when the key refuses (the answer's status is then 0).
    virtual bool lireUnite(int unite, QByteArray& seize) = 0;
    virtual bool ecrireUnite(int unite, const QByteArray& seize) = 0;
    // The 29-byte radio record; false when the key has no radio part or refuses it.
    virtual bool ecrireEnregistrementHf(const QByteArray& enregistrement) = 0;

    // One line for people: kind, serial, type.
    virtual QString description() const;
};

// A key whose memory is a plain array: 64 blocks of 16 bytes, or 16 pages of 4 bytes read and
// written four pages at a time. Units can be made unreadable or read-only.
class CleMemoire : public CleEmulee {
public:
    enum class Adressage { Blocs, Pages };

    CleMemoire(quint8 octetType, const QByteArray& serie, Adressage adressage = Adressage::Blocs,
               bool radio = false);

    quint8 octetType() const override { return m_type; }
    QByteArray serie() const override { return m_serie; }
    bool lireUnite(int unite, QByteArray& seize) override;
    bool ecrireUnite(int unite, const QByteArray& seize) override;
    bool ecrireEnregistrementHf(const QByteArray& enregistrement) override;
    QString description() const override;

    Adressage adressage() const { return m_adressage; }
    int nombreUnites() const { return m_adressage == Adressage::Blocs ? 64 : 16; }

    // Direct access to the memory, for setting a key up and for looking at it afterwards.
    QByteArray unite(int numero) const;
    void definirUnite(int numero, const QByteArray& seize);
    QByteArray& memoire() { return m_memoire; }
    const QByteArray& enregistrementHf() const { return m_hf; }
    void definirIllisible(int unite, bool illisible = true);
    void definirLectureSeule(int unite, bool lectureSeule = true);

private:
    int tailleUnite() const { return m_adressage == Adressage::Blocs ? 16 : 4; }
    bool uniteValide(int unite) const { return unite >= 0 && unite < nombreUnites(); }
    QList<int> pagesTouchees(int unite) const;

    quint8 m_type;
    QByteArray m_serie;
    Adressage m_adressage;
    bool m_radio;
    QByteArray m_memoire;
    QByteArray m_hf;
    QList<bool> m_illisible;
    QList<bool> m_lectureSeule;
};

} // namespace progsim
