/*
 * Writes sample bookkeeping rows for the screenshots. Writer turns each row into one insert with a
 * new sequential GUID as its ID and returns that ID, so later rows can point to it.
 * commissionWithHistory chains a commission, its opening quote event with one quote line, and its
 * further events. FillSampleBooks and FillArtistDetails each wrap all their inserts in one
 * begin/commit and refer to a mandator or artist ID given by the caller.
 */
#include "tools/screenshots/SampleBooks.h"

#include "db/ConnHelper.h"

namespace kestrum {

namespace {

class Writer {
public:
    // Holds a reference to the connection, which must outlive the Writer.
    explicit Writer(Connection& db) : m_db(db) {}

    // values hold every parameter but the ID, which is put in front. Each SQL text therefore lists
    // ID as its first placeholder.
    QString add(const QString& sql, QVariantList values)
    {
        const QString id = GuidToSql(NewSequentialGuid(m_db));
        values.prepend(id);
        ExecSql(m_db, sql, values);
        return id;
    }
    // isArtist is stored in IS_ARTIST as 1 or 0.
    QString person(const QString& mandator, const QString& name, bool isArtist)
    {
        return add(QStringLiteral("insert into ARTIST (ID, MANDATOR_ID, NAME, IS_ARTIST) values (?, ?, ?, ?)"),
                   {mandator, name, isArtist ? 1 : 0});
    }
    QString commission(const QString& artist, const QString& name)
    {
        return add(QStringLiteral("insert into COMMISSION (ID, ARTIST_ID, NAME) values (?, ?, ?)"), {artist, name});
    }
    // day is a date only; " 00:00:00" is appended so DATE holds a full timestamp.
    QString event(const QString& commission, const QString& day, const QString& state)
    {
        return add(QStringLiteral("insert into COMMISSION_EVENT (ID, COMMISSION_ID, DATE, STATE) values (?, ?, ?, ?)"),
                   {commission, day + QStringLiteral(" 00:00:00"), state});
    }
    void quote(const QString& event, double amount, const QString& currency, double local)
    {
        add(QStringLiteral("insert into QUOTE (ID, EVENT_ID, NO, AMOUNT, CURRENCY, AMOUNT_LOCAL, IS_FREE) "
                           "values (?, ?, 1, ?, ?, ?, 0)"),
            {event, amount, currency, local});
    }
    void upload(const QString& event, bool prohibit = false)
    {
        add(QStringLiteral("insert into UPLOAD (ID, EVENT_ID, NO, PAGE, PROHIBIT) values (?, ?, 1, 'ArtStation', ?)"),
            {event, prohibit ? 1 : 0});
    }
    // An empty annotation is stored as SQL NULL rather than an empty string, and verified becomes
    // 1 or 0.
    void payment(const QString& artist, const QString& day, double amount, const QString& currency, double local,
                 bool verified, const QString& provider, const QString& annotation)
    {
        add(QStringLiteral("insert into PAYMENT (ID, ARTIST_ID, DATE, AMOUNT, CURRENCY, AMOUNT_LOCAL, AMOUNT_VERIFIED, "
                           "PAYPROV, ANNOTATION) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {artist, day + QStringLiteral(" 00:00:00"), amount, currency, local, verified ? 1 : 0, provider,
             annotation.isEmpty() ? QVariant() : QVariant(annotation)});
    }
    // note follows the same rule: empty becomes NULL.
    void artistEvent(const QString& artist, const QString& day, const QString& state, const QString& note = {})
    {
        add(QStringLiteral("insert into ARTIST_EVENT (ID, ARTIST_ID, DATE, STATE, ANNOTATION) values (?, ?, ?, ?, ?)"),
            {artist, day + QStringLiteral(" 00:00:00"), state, note.isEmpty() ? QVariant() : QVariant(note)});
    }
    void channel(const QString& artist, const QString& channel, const QString& address, const QString& note = {})
    {
        add(QStringLiteral("insert into COMMUNICATION (ID, ARTIST_ID, CHANNEL, ADDRESS, ANNOTATION) values (?, ?, ?, ?, ?)"),
            {artist, channel, address, note.isEmpty() ? QVariant() : QVariant(note)});
    }

private:
    Connection& m_db;
};

// A commission quoted at the start and then taken through the given states.
QString commissionWithHistory(Writer& w, const QString& person, const QString& name, const QString& start,
                              double price, const QString& currency, double local,
                              const QList<std::pair<QString, QString>>& steps)
{
    // The quote event is written first, on start, so each commission's first event is its quote.
    const QString c = w.commission(person, name);
    w.quote(w.event(c, start, QStringLiteral("quote")), price, currency, local);
    // Steps are written in the order given, and only states starting with "upload " get an upload
    // row. For example, "fin", "upload a", "upload c" make three events and two uploads.
    for (const auto& [day, state] : steps) {
        const QString e = w.event(c, day, state);
        if (state.startsWith(QStringLiteral("upload ")))
            w.upload(e);
    }
    return c;
}

} // namespace

void FillSampleBooks(Connection& db, const QString& mandatorId)
{
    Writer w(db);
    // One transaction covers every row this function writes.
    ExecSql(db, QStringLiteral("begin"));
    // Four persons are stored with IS_ARTIST 1 and two with 0. The fourth artist gets no
    // commission, only two artist events.
    const QString mira = w.person(mandatorId, QStringLiteral("Mira Kovač"), true);
    const QString jonas = w.person(mandatorId, QStringLiteral("Jonas Weber"), true);
    const QString aiko = w.person(mandatorId, QStringLiteral("Aiko Tanaka"), true);
    const QString ruth = w.person(mandatorId, QStringLiteral("Ruth O'Connell"), true);
    const QString lena = w.person(mandatorId, QStringLiteral("Lena Fischer"), false);
    const QString tom = w.person(mandatorId, QStringLiteral("Tom & Sara Berg"), false);

    commissionWithHistory(w, mira, QStringLiteral("Forest spirit"), QStringLiteral("2026-02-03"), 180, QStringLiteral("EUR"),
                          180, {{QStringLiteral("2026-02-10"), QStringLiteral("c aw sk")}});
    // This commission's quote event and upload a event are the ones ShootCommissionWindow later
    // extends.
    commissionWithHistory(w, mira, QStringLiteral("Book cover \"Ashes\""), QStringLiteral("2025-11-12"), 450,
                          QStringLiteral("EUR"), 450,
                          {{QStringLiteral("2025-12-20"), QStringLiteral("fin")},
                           {QStringLiteral("2026-01-05"), QStringLiteral("upload a")},
                           {QStringLiteral("2026-01-06"), QStringLiteral("upload c")}});
    commissionWithHistory(w, mira, QStringLiteral("Sticker set"), QStringLiteral("2026-03-01"), 95, QStringLiteral("EUR"),
                          95, {{QStringLiteral("2026-03-04"), QStringLiteral("c aw hires")}});
    // Foreign-currency prices carry their local value, for example 220 USD as 203.5.
    commissionWithHistory(w, jonas, QStringLiteral("Portrait of Lotte"), QStringLiteral("2025-09-18"), 220,
                          QStringLiteral("USD"), 203.5,
                          {{QStringLiteral("2025-10-30"), QStringLiteral("fin")},
                           {QStringLiteral("2025-11-02"), QStringLiteral("upload a")}});
    commissionWithHistory(w, aiko, QStringLiteral("Character sheet"), QStringLiteral("2026-01-20"), 38000,
                          QStringLiteral("JPY"), 232.8, {{QStringLiteral("2026-02-14"), QStringLiteral("c aw cont")}});
    commissionWithHistory(w, aiko, QStringLiteral("Album art"), QStringLiteral("2025-06-02"), 52000, QStringLiteral("JPY"),
                          318.4, {{QStringLiteral("2025-07-15"), QStringLiteral("fin")}});
    commissionWithHistory(w, lena, QStringLiteral("Wedding invitation"), QStringLiteral("2026-01-08"), 300,
                          QStringLiteral("EUR"), 300, {{QStringLiteral("2026-01-28"), QStringLiteral("c td feedback")}});
    commissionWithHistory(w, tom, QStringLiteral("Family portrait"), QStringLiteral("2025-10-01"), 260,
                          QStringLiteral("EUR"), 260,
                          {{QStringLiteral("2025-11-20"), QStringLiteral("fin")},
                           {QStringLiteral("2025-11-25"), QStringLiteral("upload c")}});
    w.artistEvent(ruth, QStringLiteral("2024-04-02"), QStringLiteral("start coop"));
    w.artistEvent(ruth, QStringLiteral("2025-12-01"), QStringLiteral("hiatus"));

    // The first artist's two verified payments of 225 add up to the 450 quoted for the book cover.
    // The third payment, 90, is unverified.
    w.payment(mira, QStringLiteral("2025-11-14"), 225, QStringLiteral("EUR"), 225, true, QStringLiteral("PayPal"),
              QStringLiteral("half in advance"));
    w.payment(mira, QStringLiteral("2025-12-21"), 225, QStringLiteral("EUR"), 225, true, QStringLiteral("PayPal"), {});
    w.payment(mira, QStringLiteral("2026-02-05"), 90, QStringLiteral("EUR"), 90, false, QStringLiteral("ko-fi"),
              QStringLiteral("Forest spirit, first half"));
    w.payment(jonas, QStringLiteral("2025-10-31"), 220, QStringLiteral("USD"), 203.5, true, QStringLiteral("Stripe"), {});
    w.payment(aiko, QStringLiteral("2025-07-16"), 52000, QStringLiteral("JPY"), 318.4, true,
              QStringLiteral("bank transfer"), {});
    w.payment(lena, QStringLiteral("2026-01-09"), 150, QStringLiteral("EUR"), 150, false, QStringLiteral("PayPal"),
              QStringLiteral("deposit"));
    w.payment(tom, QStringLiteral("2025-11-21"), 260, QStringLiteral("EUR"), 260, true, QStringLiteral("bank transfer"), {});
    ExecSql(db, QStringLiteral("commit"));
}

void FillArtistDetails(Connection& db, const QString& artistId)
{
    Writer w(db);
    // One transaction covers the events and the channels.
    ExecSql(db, QStringLiteral("begin"));
    // Five events go in date order, two of them with a note.
    w.artistEvent(artistId, QStringLiteral("1994-08-17"), QStringLiteral("born"));
    w.artistEvent(artistId, QStringLiteral("2025-10-28"), QStringLiteral("offer"), QStringLiteral("met at the Zagreb comic fair"));
    w.artistEvent(artistId, QStringLiteral("2025-11-10"), QStringLiteral("start coop"));
    w.artistEvent(artistId, QStringLiteral("2026-01-12"), QStringLiteral("hiatus"), QStringLiteral("moving studio, back in February"));
    w.artistEvent(artistId, QStringLiteral("2026-02-01"), QStringLiteral("recover"));
    // Four contact channels are added. The two without a note store NULL in ANNOTATION.
    w.channel(artistId, QStringLiteral("e-mail"), QStringLiteral("mailto:mira.kovac@example.org"), QStringLiteral("prefers e-mail for quotes"));
    w.channel(artistId, QStringLiteral("website"), QStringLiteral("https://mirakovac.example.com"));
    w.channel(artistId, QStringLiteral("discord"), QStringLiteral("mira_k#2207"), QStringLiteral("quick questions"));
    w.channel(artistId, QStringLiteral("mastodon.art"), QStringLiteral("https://mastodon.art/@mirak"));
    ExecSql(db, QStringLiteral("commit"));
}

} // namespace kestrum
