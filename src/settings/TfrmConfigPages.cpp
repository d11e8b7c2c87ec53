// The tabs of the settings window and the bindings of their controls.

#include "ColorSwatch.h"
#include "ConfigGrid.h"
#include "DiscountsModel.h"
#include "HotKeysModel.h"
#include "Settings.h"
#include "SettingsBinder.h"
#include "SettingsLists.h"
#include "TfrmConfig.h"
#include "UsersModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QCheckBox *check(QWidget *parent, const char *name, const QString &caption)
{
    // Every control gets its object name from the name argument, which is how findChild later
    // locates edits such as edtINN and the template paths.
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLineEdit *edit(QWidget *parent, const char *name, bool secret = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Masked edits show placeholder characters instead of the text; used for the token and the
    // database, proxy and e-mail passwords.
    if (secret)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

QComboBox *combo(QWidget *parent, const char *name, const QStringList &items = {})
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    // An empty items list leaves the combo empty for refreshControls to fill, as with the storage
    // and payment-type combos.
    c->addItems(items);
    return c;
}

QSpinBox *spin(QWidget *parent, const char *name, int min, int max)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // The range bounds what the spin box accepts; e.g. the authorization code length is limited to
    // 0..10.
    s->setRange(min, max);
    return s;
}

QWidget *panel(QWidget *parent, const char *name)
{
    // A plain container whose visibility updatePanels switches, so a whole block of fields folds
    // at once.
    auto *p = new QWidget(parent);
    p->setObjectName(QString::fromLatin1(name));
    return p;
}

QGroupBox *group(QWidget *parent, const QString &caption)
{
    return new QGroupBox(caption, parent);
}

QFormLayout *form(QWidget *w)
{
    auto *f = new QFormLayout(w);
    // Fields widen with the window instead of keeping their size hint.
    f->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return f;
}

// Every page scrolls: no page may make the main window larger than the
// screen of a till (1366x768 or less).
QWidget *scrolled(QWidget *content)
{
    auto *area = new QScrollArea;
    // The page follows the area's size, and scroll bars appear only when the page cannot shrink
    // further.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

} // namespace

QPushButton *TfrmConfig::makeButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    // Same naming rule as the free helpers, so buttons can be found by name too.
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QPushButton *TfrmConfig::serviceButton(const char *name, const QString &caption, bool available,
                                       QWidget *parent)
{
    QPushButton *b = makeButton(name, caption, parent);
    // A button whose service callback is absent is disabled, and its tooltip tells why.
    b->setEnabled(available);
    if (!available)
        b->setToolTip(QStringLiteral("Недоступно в этой версии программы"));
    return b;
}

ConfigGrid *TfrmConfig::makeGrid(QAbstractItemView::EditTriggers triggers, QWidget *parent)
{
    auto *grid = new ConfigGrid(parent);
    grid->setEditTriggers(triggers);
    // Whole rows are selected, one at a time, which is what currentRow and the add and delete
    // handlers work with.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows 22 pixels high and a grid at least 160 pixels tall keep several rows visible inside the
    // scrolling page.
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->setMinimumHeight(160);
    return grid;
}

QGroupBox *TfrmConfig::buildKkmGroup(QWidget *parent)
{
    Settings &s = m_settings;
    QGroupBox *g = group(parent, QStringLiteral("ККМ"));
    auto *v = new QVBoxLayout(g);
    // Bound to s.cbUseKKM; once the binder reports a change, updatePanels shows or hides m_pnlKKM.
    QCheckBox *use = check(g, "cbUseKKM", QStringLiteral("Использовать ККМ"));
    m_binder->bind(use, s.cbUseKKM);
    v->addWidget(use);

    m_pnlKKM = panel(g, "pnlKKM");
    QFormLayout *f = form(m_pnlKKM);
    // Zero margins line the panel's fields up with the checkbox above it.
    f->setContentsMargins(0, 0, 0, 0);
    QComboBox *kind = combo(m_pnlKKM, "cbTypeKKM", SettingsLists::kkmKinds());
    // The KKM kind, port and speed are bound by index, unlike the display's port and speed further
    // on, which are bound by text.
    m_binder->bindIndex(kind, s.cbTypeKKM);
    f->addRow(QStringLiteral("Вид ККМ"), kind);
    QComboBox *port = combo(m_pnlKKM, "cbPortKKM", SettingsLists::comPorts());
    m_binder->bindIndex(port, s.cbPortKKM);
    f->addRow(QStringLiteral("Порт"), port);
    QComboBox *speed = combo(m_pnlKKM, "cbBaudRate", SettingsLists::kkmBaudRates());
    m_binder->bindIndex(speed, s.cbBaudRate);
    f->addRow(QStringLiteral("Скорость"), speed);
    QSpinBox *timeout = spin(m_pnlKKM, "edtTimeout", 0, 1000000);
    m_binder->bind(timeout, s.edtTimeout);
    f->addRow(QStringLiteral("Таймаут"), timeout);
    QLineEdit *password = edit(m_pnlKKM, "edtKKMPassword");
    m_binder->bind(password, s.edtKKMPassword);
    f->addRow(QStringLiteral("Пароль кассира"), password);

    // Splitting checks by marking enables the four section and tax combos below, through
    // updatePanels.
    QCheckBox *split =
        check(m_pnlKKM, "cbMarkNoMark", QStringLiteral("Делить чеки по признаку маркировки "));
    m_binder->bind(split, s.cbMarkNoMark);
    f->addRow(split);
    QComboBox *noMark = combo(m_pnlKKM, "cbSectionNoMark", SettingsLists::sections());
    m_binder->bindIndex(noMark, s.cbSectionNoMark);
    f->addRow(QStringLiteral("не маркированный товар"), noMark);
    QComboBox *noMarkTax = combo(m_pnlKKM, "cbSectionNoMarkNalog", SettingsLists::taxSystems());
    m_binder->bindIndex(noMarkTax, s.cbSectionNoMarkNalog);
    f->addRow(QStringLiteral("Вид налогообложения"), noMarkTax);
    QComboBox *mark = combo(m_pnlKKM, "cbSectionMark", SettingsLists::sections());
    m_binder->bindIndex(mark, s.cbSectionMark);
    f->addRow(QStringLiteral("маркированный товар"), mark);
    QComboBox *markTax = combo(m_pnlKKM, "cbSectionMarkNalog", SettingsLists::taxSystems());
    m_binder->bindIndex(markTax, s.cbSectionMarkNalog);
    f->addRow(QStringLiteral("Вид налогообложения"), markTax);
    // The four combos are remembered here for updatePanels, which enables them only while
    // cbMarkNoMark is on.
    m_sectionLists[0] = noMark;
    m_sectionLists[1] = noMarkTax;
    m_sectionLists[2] = mark;
    m_sectionLists[3] = markTax;
    v->addWidget(m_pnlKKM);
    return g;
}

QGroupBox *TfrmConfig::buildDevicesGroup(QWidget *parent)
{
    Settings &s = m_settings;
    QGroupBox *g = group(parent, QStringLiteral("Оборудование"));
    auto *v = new QVBoxLayout(g);

    auto *scanerRow = new QHBoxLayout;
    scanerRow->addWidget(new QLabel(QStringLiteral("Сканер:"), g));
    // The scanner kind is chosen here; its details belong to the scanner dialog opened by the
    // button beside it.
    QComboBox *scaner = combo(g, "CBScaner", SettingsLists::scanners());
    m_binder->bindIndex(scaner, s.CBScaner);
    scanerRow->addWidget(scaner, 1);
    QPushButton *scanerButton =
        makeButton("btnScanerSettings", QStringLiteral("   Настройка ..."), g);
    connect(scanerButton, &QPushButton::clicked, this, &TfrmConfig::btnScanerSettingsClick);
    scanerRow->addWidget(scanerButton);
    v->addLayout(scanerRow);

    QCheckBox *board = check(g, "CBBoard", QStringLiteral("Использовать табло покупателя"));
    m_binder->bind(board, s.CBBoard);
    v->addWidget(board);
    m_pnlBoard = panel(g, "pnlBoard");
    QFormLayout *bf = form(m_pnlBoard);
    bf->setContentsMargins(0, 0, 0, 0);
    QComboBox *boardPort = combo(m_pnlBoard, "CBBoardPort", SettingsLists::comPorts());
    // The customer display's port and speed are bound by text, so the stored value is the port
    // name or speed string itself.
    m_binder->bindText(boardPort, s.CBBoardPort);
    bf->addRow(QStringLiteral("Порт"), boardPort);
    QComboBox *boardSpeed = combo(m_pnlBoard, "cmbBaudRate", SettingsLists::displayBaudRates());
    m_binder->bindText(boardSpeed, s.cmbBaudRate);
    bf->addRow(QStringLiteral("Скорость"), boardSpeed);
    // The model is a fixed label, not a setting.
    bf->addRow(QStringLiteral("Модель"), new QLabel(QStringLiteral("PD 2800"), m_pnlBoard));
    // Enabled only when Services::displayTest was given at construction.
    m_btnTestBoard = serviceButton("btnTestBoard", QStringLiteral("Проверить табло"),
                                   bool(m_services.displayTest), m_pnlBoard);
    connect(m_btnTestBoard, &QPushButton::clicked, this, &TfrmConfig::btnTestBoardClick);
    bf->addRow(m_btnTestBoard);
    v->addWidget(m_pnlBoard);

    QCheckBox *term = check(g, "CBTermAmount", QStringLiteral("Платежный терминал"));
    m_binder->bind(term, s.CBTermAmount);
    v->addWidget(term);
    m_pnlTerminal = panel(g, "pnlTerminal");
    // The terminal kind and its settings button share one row inside the panel that CBTermAmount
    // folds.
    auto *th = new QHBoxLayout(m_pnlTerminal);
    th->setContentsMargins(0, 0, 0, 0);
    QComboBox *termKind = combo(m_pnlTerminal, "cmbTypeTerminal", SettingsLists::terminalKinds());
    m_binder->bindIndex(termKind, s.cmbTypeTerminal);
    th->addWidget(termKind, 1);
    // When clicked, the terminal settings button passes the selected kind's index to the service.
    QPushButton *termButton =
        serviceButton("btnTerminalSettings", QStringLiteral("   Настройка ..."),
                      bool(m_services.terminalSettings), m_pnlTerminal);
    connect(termButton, &QPushButton::clicked, this, &TfrmConfig::btnTerminalSettingsClick);
    th->addWidget(termButton);
    v->addWidget(m_pnlTerminal);
    // The stretch keeps the contents at the top of the group when it spans two grid rows.
    v->addStretch();
    return g;
}

QGroupBox *TfrmConfig::buildPaymentsGroup(QWidget *parent)
{
    Settings &s = m_settings;
    QGroupBox *g = group(parent, QStringLiteral("Основания расходов"));
    QFormLayout *f = form(g);
    // The three arrays are parallel: entry i gives the object name, the caption and the Settings
    // member of one payment combo.
    const char *names[4] = {"cbPayType1", "cbPayType2", "cbPayType3", "cbPayType4"};
    const QString captions[4] = {QStringLiteral("Нал. рассчет"), QStringLiteral("Безнал. расчет"),
                                 QStringLiteral("Тара"), QStringLiteral("Кредитной картой")};
    QString *members[4] = {&s.cbPayType1, &s.cbPayType2, &s.cbPayType3, &s.cbPayType4};
    for (int i = 0; i < 4; ++i) {
        // Built empty; refreshControls fills each combo from Settings::payTypeEntries with its
        // signals blocked.
        m_payTypes[i] = combo(g, names[i]);
        // Bound by text, so a combo keeps the payment type's name rather than its position in the
        // list.
        m_binder->bindText(m_payTypes[i], *members[i]);
        f->addRow(captions[i], m_payTypes[i]);
    }
    QSpinBox *auth = spin(g, "edtAuthCreditLength", 0, 10);
    m_binder->bind(auth, s.edtAuthCreditLength);
    f->addRow(QStringLiteral("Длина кода авторизации"), auth);
    // Opens the expense bases window through Services::osnovList; the settings are reloaded after
    // it returns.
    QPushButton *osnov = serviceButton("btnOsnov", QStringLiteral("Список оснований"),
                                       bool(m_services.osnovList), g);
    connect(osnov, &QPushButton::clicked, this, &TfrmConfig::btnOsnovClick);
    f->addRow(osnov);
    return g;
}

QWidget *TfrmConfig::buildMainPage()
{
    Settings &s = m_settings;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsMain"));
    auto *grid = new QGridLayout(page);

    // The page's left column holds the organisation, colours and payments groups; the right column
    // holds KKM and devices.
    QGroupBox *org = group(page, QStringLiteral("Организация"));
    QFormLayout *f = form(org);
    QLineEdit *name = edit(org, "edtNameOrg");
    m_binder->bind(name, s.edtNameOrg);
    f->addRow(QStringLiteral("Наименование организации"), name);
    QLineEdit *address = edit(org, "edtPointAddress");
    m_binder->bind(address, s.edtPointAddress);
    f->addRow(QStringLiteral("Адрес точки"), address);
    QLineEdit *phone = edit(org, "edtPhoneOrg");
    m_binder->bind(phone, s.edtPhoneOrg);
    f->addRow(QStringLiteral("Телефоны организации"), phone);
    QLineEdit *inn = edit(org, "edtINN");
    // only digits can be typed; the hint tells what else is wrong
    inn->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), inn));
    inn->setPlaceholderText(QStringLiteral("10 или 12 цифр"));
    m_binder->bind(inn, s.edtINN);
    // Each change rechecks the number, so the hint appears and disappears as the user types.
    connect(inn, &QLineEdit::textChanged, this, &TfrmConfig::edtINNChange);
    f->addRow(QStringLiteral("ИНН"), inn);
    m_innHint = new QLabel(org);
    m_innHint->setObjectName(QStringLiteral("lblINNHint"));
    // The hint is red and wraps, on a row with an empty label right under the ИНН field.
    m_innHint->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_innHint->setWordWrap(true);
    f->addRow(QString(), m_innHint);
    // The token is typed masked, like a password.
    QLineEdit *token = edit(org, "edtTokenApt", true);
    m_binder->bind(token, s.edtTokenApt);
    f->addRow(QStringLiteral("Токен"), token);
    QComboBox *contur = combo(org, "cmbContur", SettingsLists::conturs());
    m_binder->bindIndex(contur, s.cmbContur);
    f->addRow(QStringLiteral("Контур"), contur);
    QLineEdit *conturTest = edit(org, "edtConturTestAddress");
    m_binder->bind(conturTest, s.edtConturTestAddress);
    f->addRow(QStringLiteral("Адрес тестового контура"), conturTest);
    QLineEdit *conturWork = edit(org, "edtConturWorkAddress");
    m_binder->bind(conturWork, s.edtConturWorkAddress);
    f->addRow(QStringLiteral("Адрес промышленного контура"), conturWork);
    QLineEdit *mail = edit(org, "edtEMailForChecks");
    m_binder->bind(mail, s.edtEMailForChecks);
    f->addRow(QStringLiteral("E-mail для чеков"), mail);
    QComboBox *tax = combo(org, "cmbTypeNalog", SettingsLists::taxSystems());
    m_binder->bindIndex(tax, s.cmbTypeNalog);
    f->addRow(QStringLiteral("Вид налогообложения"), tax);
    // Built empty and bound by index; refreshControls fills it with the storages' names and keeps
    // each id as item data.
    m_storage = combo(org, "CBStorage");
    m_binder->bindIndex(m_storage, s.CBStorage);
    f->addRow(QStringLiteral("Склад:"), m_storage);
    QLineEdit *ean = edit(org, "EditEAN13Discount");
    // At most two characters; the validator below also keeps them digits.
    ean->setMaxLength(2);
    // the leading digits of a barcode
    ean->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), ean));
    m_binder->bind(ean, s.EditEAN13Discount);
    f->addRow(QStringLiteral("Штрих код дисконта:"), ean);
    // The date is shown day first, with a calendar popup.
    auto *date = new QDateEdit(org);
    date->setObjectName(QStringLiteral("dtNakladClosed"));
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date->setCalendarPopup(true);
    m_binder->bind(date, s.dtNakladClosed);
    f->addRow(QStringLiteral("Дата запрета редактирования"), date);
    QCheckBox *noCash = check(org, "CBPrintCheckAfterPay",
                              QStringLiteral("Запрещать пробитие чека, без внесения наличных"));
    m_binder->bind(noCash, s.CBPrintCheckAfterPay);
    f->addRow(noCash);
    QCheckBox *logChecks =
        check(org, "CBLogChech", QStringLiteral("Вести протокол пробития чеков "));
    // Besides the binding, every toggle of this checkbox goes straight to Settings::setLogEnabled,
    // without waiting for a save.
    connect(logChecks, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.setLogEnabled(on); });
    m_binder->bind(logChecks, s.CBLogChech);
    f->addRow(logChecks);
    grid->addWidget(org, 0, 0);

    QGroupBox *colors = group(page, QStringLiteral("Выделение цветом"));
    QFormLayout *cf = form(colors);
    QComboBox *srok = combo(colors, "cbGDateSrok", SettingsLists::expiryPeriods());
    m_binder->bindIndex(srok, s.cbGDateSrok);
    cf->addRow(QStringLiteral("Истекающий срок годности старше"), srok);
    // The chooser calls m_services.chooseColor at click time; by then the constructor has given it
    // a QColorDialog fallback.
    ColorSwatch::Chooser chooser = [this](const QColor &c) { return m_services.chooseColor(c); };
    // Each swatch shows one colour member of Settings and lets the chooser replace it.
    auto *gdate = new ColorSwatch(s.clGDateSelColor, chooser, colors);
    gdate->setObjectName(QStringLiteral("clGDateSelColor"));
    cf->addRow(QStringLiteral("Истекающий срок годности"), gdate);
    auto *marked = new ColorSwatch(s.clMarkSelColor, chooser, colors);
    marked->setObjectName(QStringLiteral("clMarkSelColor"));
    cf->addRow(QStringLiteral("Маркированные товары"), marked);
    // Kept so refreshControls can refresh both swatches after the settings load.
    m_swatches = {gdate, marked};
    grid->addWidget(colors, 1, 0);
    grid->addWidget(buildPaymentsGroup(page), 2, 0);

    grid->addWidget(buildKkmGroup(page), 0, 1);
    // The devices group spans rows 1 and 2 of the right column, beside colours and payments.
    grid->addWidget(buildDevicesGroup(page), 1, 1, 2, 1);
    // An empty fourth row takes the spare height, keeping the groups at the top.
    grid->setRowStretch(3, 1);
    return scrolled(page);
}

QWidget *TfrmConfig::buildDataPage()
{
    Settings &s = m_settings;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsData"));
    auto *grid = new QGridLayout(page);

    QGroupBox *db = group(page, QStringLiteral("База данных"));
    QFormLayout *f = form(db);
    // These five fields are the connection values that btnBackupClick copies into the backup
    // source.
    QLineEdit *file = edit(db, "edtDBFileName");
    m_binder->bind(file, s.edtDBFileName);
    f->addRow(QStringLiteral("Файл БД"), file);
    QLineEdit *user = edit(db, "edtUserName");
    m_binder->bind(user, s.edtUserName);
    f->addRow(QStringLiteral("Пользователь БД"), user);
    QLineEdit *password = edit(db, "edtUserPassword", true);
    m_binder->bind(password, s.edtUserPassword);
    f->addRow(QStringLiteral("Пароль БД"), password);
    QLineEdit *dll = edit(db, "edtDLLName");
    m_binder->bind(dll, s.edtDLLName);
    f->addRow(QStringLiteral("DLL"), dll);
    QLineEdit *charset = edit(db, "edtCharsetName");
    m_binder->bind(charset, s.edtCharsetName);
    f->addRow(QStringLiteral("Кодировка"), charset);
    // Starts a backup at once, using the fields above.
    m_btnBackup = makeButton("btnBackup", QStringLiteral("Создать архивную копию сейчас"), db);
    connect(m_btnBackup, &QPushButton::clicked, this, &TfrmConfig::btnBackupClick);
    f->addRow(m_btnBackup);
    // Table of the Z-report switches: object name, caption and the bool member each checkbox is
    // bound to.
    const struct
    {
        const char *name;
        const char *caption;
        bool *member;
    } zSwitches[] = {
        {"cbBackupWithZOtch", "Создавать архивную копию базы при снятии Z-отчета",
         &s.cbBackupWithZOtch},
        {"cbExtendedZOtch", "Расширенная информация после снятия Z-отчета", &s.cbExtendedZOtch},
        {"cbPrintInfoKKM", "Печать информации о продажах после снятия Z-отчета", &s.cbPrintInfoKKM},
        {"cbAfterZSpisanieHS", "После снятия Z-отчета создать документы списания в ЧЕСТНЫЙ ЗНАК",
         &s.cbAfterZSpisanieHS},
    };
    for (const auto &z : zSwitches) {
        // The captions are UTF-8 byte strings, so they are converted with fromUtf8.
        QCheckBox *box = check(db, z.name, QString::fromUtf8(z.caption));
        m_binder->bind(box, *z.member);
        f->addRow(box);
    }
    grid->addWidget(db, 0, 0);

    QGroupBox *obmen = group(page, QStringLiteral("Обмен"));
    QFormLayout *of = form(obmen);
    QCheckBox *upload = check(obmen, "cbUploadData", QStringLiteral("Выгружать данные"));
    m_binder->bind(upload, s.cbUploadData);
    of->addRow(upload);
    QLineEdit *point = edit(obmen, "edtPointCode");
    m_binder->bind(point, s.edtPointCode);
    of->addRow(QStringLiteral("Код точки"), point);
    QLineEdit *userCode = edit(obmen, "lblUserCode");
    // The client code is shown and bound but cannot be edited here.
    userCode->setReadOnly(true);
    m_binder->bind(userCode, s.lblUserCode);
    of->addRow(QStringLiteral("Код клиента"), userCode);
    grid->addWidget(obmen, 1, 0);

    QGroupBox *inet = group(page, QStringLiteral("Интернет"));
    auto *iv = new QVBoxLayout(inet);
    QCheckBox *proxy = check(inet, "cbUseProxy", QStringLiteral("Испрользовать прокси-сервер"));
    m_binder->bind(proxy, s.cbUseProxy);
    iv->addWidget(proxy);
    m_pnlProxy = panel(inet, "pnlProxy");
    QFormLayout *pf = form(m_pnlProxy);
    // Each proxy field is a text edit bound to a QString member, the port included; only the
    // password is masked.
    const struct
    {
        const char *name;
        const char *caption;
        QString *member;
        bool secret;
    } proxyFields[] = {
        {"edtProxyAddress", "Адрес прокси-сервера", &s.edtProxyAddress, false},
        {"edtProxyPort", "Порт", &s.edtProxyPort, false},
        {"edtProxyUser", "Пользователь", &s.edtProxyUser, false},
        {"edtProxyPassword", "Пароль", &s.edtProxyPassword, true},
    };
    // One labelled row per table entry, inside the panel that cbUseProxy folds.
    for (const auto &p : proxyFields) {
        QLineEdit *e = edit(m_pnlProxy, p.name, p.secret);
        m_binder->bind(e, *p.member);
        pf->addRow(QString::fromUtf8(p.caption), e);
    }
    iv->addWidget(m_pnlProxy);
    QCheckBox *email = check(inet, "cbUseEMail", QStringLiteral("Электронная почта"));
    m_binder->bind(email, s.cbUseEMail);
    iv->addWidget(email);
    m_pnlEMail = panel(inet, "pnlEMail");
    QFormLayout *ef = form(m_pnlEMail);
    // Same layout as the proxy fields, for the mail account.
    const struct
    {
        const char *name;
        const char *caption;
        QString *member;
        bool secret;
    } mailFields[] = {
        {"edtEMailAddress", "Электронный адрес", &s.edtEMailAddress, false},
        {"edtEMailServer", "Почтовый сервер", &s.edtEMailServer, false},
        {"edtEMailUser", "Пользователь", &s.edtEMailUser, false},
        {"edtEMailPassword", "Пароль", &s.edtEMailPassword, true},
    };
    for (const auto &m : mailFields) {
        QLineEdit *e = edit(m_pnlEMail, m.name, m.secret);
        m_binder->bind(e, *m.member);
        ef->addRow(QString::fromUtf8(m.caption), e);
    }
    iv->addWidget(m_pnlEMail);
    iv->addStretch();
    // The Интернет group spans both rows of the right column.
    grid->addWidget(inet, 0, 1, 2, 1);
    grid->setRowStretch(2, 1);
    return scrolled(page);
}

QWidget *TfrmConfig::buildDiscountsPage()
{
    Settings &s = m_settings;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsDiscounts"));
    auto *v = new QVBoxLayout(page);

    QGroupBox *rules = group(page, QStringLiteral("Скидки"));
    auto *rv = new QVBoxLayout(rules);
    QCheckBox *gnvls =
        check(rules, "frmDiscountOnGNVLS", QStringLiteral("Разрешать скидки для ЖНВЛС препаратов"));
    m_binder->bind(gnvls, s.frmDiscountOnGNVLS);
    rv->addWidget(gnvls);
    auto *minRow = new QHBoxLayout;
    minRow->addWidget(new QLabel(QStringLiteral("Мин. процент наценки (%)"), rules));
    // A percentage from 0 to 1000.
    QSpinBox *minDiscount = spin(rules, "edtMinDiscount", 0, 1000);
    m_binder->bind(minDiscount, s.edtMinDiscount);
    minRow->addWidget(minDiscount);
    minRow->addStretch();
    rv->addLayout(minRow);
    QCheckBox *marketing = check(rules, "cbEnableDiscountOnMarketing",
                                 QStringLiteral("Разрешать скидки для маркетинговых препаратов"));
    m_binder->bind(marketing, s.cbEnableDiscountOnMarketing);
    rv->addWidget(marketing);
    auto *expiredRow = new QHBoxLayout;
    QCheckBox *expired = check(rules, "cbDiscountOnExpired",
                               QStringLiteral("Делать скидку для товаров с истекающим сроком "
                                              "годности в размере"));
    m_binder->bind(expired, s.cbDiscountOnExpired);
    expiredRow->addWidget(expired);
    QSpinBox *expiredValue = spin(rules, "edtValueDiscountOnExpired", 0, 100);
    m_binder->bind(expiredValue, s.edtValueDiscountOnExpired);
    // Remembered so updatePanels enables the value only while the expired-goods discount is on.
    m_valueDiscountOnExpired = expiredValue;
    expiredRow->addWidget(expiredValue);
    expiredRow->addStretch();
    rv->addLayout(expiredRow);
    v->addWidget(rules);

    // Builds one titled group per list, with the grid on top and its buttons in a row below, and
    // adds it with stretch 1 so the three lists share the spare height.
    auto listGroup = [&](const QString &caption, QTableView *grid,
                         std::initializer_list<QPushButton *> buttons) {
        QGroupBox *g = group(page, caption);
        auto *gv = new QVBoxLayout(g);
        // The grid and buttons were created with the page as parent and are moved into the group
        // here.
        grid->setParent(g);
        gv->addWidget(grid);
        auto *row = new QHBoxLayout;
        for (QPushButton *b : buttons) {
            b->setParent(g);
            row->addWidget(b);
        }
        row->addStretch();
        gv->addLayout(row);
        v->addWidget(g, 1);
    };

    // Discounts are edited in place: a double click, the edit key or any typed key starts editing
    // a cell.
    DBGridEh2 = makeGrid(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed,
                         page);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    // The grid shows m_discounts, which ensureTransaction gives TrConfig before OpenLists opens
    // it.
    DBGridEh2->setModel(m_discounts);
    QPushButton *addDiscount = makeButton("btnAddDiscount", QStringLiteral("Добавить"), page);
    QPushButton *delDiscount = makeButton("btnDeleteDiscount", QStringLiteral("Удалить"), page);
    connect(addDiscount, &QPushButton::clicked, this, &TfrmConfig::addDiscountClick);
    connect(delDiscount, &QPushButton::clicked, this, &TfrmConfig::deleteDiscountClick);
    // Added first, so the discounts list sits above the users list.
    listGroup(QStringLiteral("Автоматические скидки"), DBGridEh2, {addDiscount, delDiscount});

    DBGridEh1 = makeGrid(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed,
                         page);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(m_users);
    QPushButton *addUser = makeButton("btnAddUser", QStringLiteral("Добавить"), page);
    QPushButton *delUser = makeButton("btnDeleteUser", QStringLiteral("Удалить"), page);
    // Passwords are not edited in the grid; this button asks for the password twice in
    // setPasswordClick.
    QPushButton *setPassword =
        makeButton("btnSetPassword", QStringLiteral("Задать пароль ..."), page);
    connect(addUser, &QPushButton::clicked, this, &TfrmConfig::addUserClick);
    connect(delUser, &QPushButton::clicked, this, &TfrmConfig::deleteUserClick);
    connect(setPassword, &QPushButton::clicked, this, &TfrmConfig::setPasswordClick);
    listGroup(QStringLiteral("Пользователи"), DBGridEh1, {addUser, delUser, setPassword});

    // Hot keys cannot be edited in the cells; a double click or the button opens the key selection
    // dialog.
    gridHotKeys = makeGrid(QAbstractItemView::NoEditTriggers, page);
    gridHotKeys->setObjectName(QStringLiteral("gridHotKeys"));
    gridHotKeys->setModel(m_hotKeys);
    // Columns stretch to fill the grid's width.
    gridHotKeys->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(gridHotKeys, &QTableView::doubleClicked, this, &TfrmConfig::assignKeyClick);
    QPushButton *assign = makeButton("btnAssignKey", QStringLiteral("Назначить клавиши ..."), page);
    connect(assign, &QPushButton::clicked, this, &TfrmConfig::assignKeyClick);
    listGroup(QStringLiteral("Горячие клавиши"), gridHotKeys, {assign});
    return scrolled(page);
}

QWidget *TfrmConfig::buildFormsPage()
{
    Settings &s = m_settings;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsForms"));
    QFormLayout *f = form(page);
    QLineEdit *dir = edit(page, "edtDirForms");
    m_binder->bind(dir, s.edtDirForms);
    f->addRow(QStringLiteral("Каталог печатных форм"), dir);
    QLineEdit *printer = edit(page, "edtNamePrinter");
    m_binder->bind(printer, s.edtNamePrinter);
    f->addRow(QStringLiteral("Принтер для печати"), printer);

    // One row per print template: the edit and its Settings member, the preview checkbox and its
    // member, and whether a file picker is offered.
    const struct
    {
        const char *edit;
        const char *caption;
        QString *form;
        const char *preview;
        bool *previewMember;
        bool picker;
    } templates[] = {
        {"edtFormCennik", "Печатная форма ценников", &s.edtFormCennik, "cbPreviewCenniki",
         &s.cbPreviewCenniki, true},
        {"edtFormEtiketka", "Печатная форма этикеток", &s.edtFormEtiketka, "cbPreviewEtiketki",
         &s.cbPreviewEtiketki, true},
        {"edtFormStelag", "Печатная форма стелажек", &s.edtFormStelag, "cbPreviewStelag",
         &s.cbPreviewStelag, true},
        // The goods receipt always uses the template shipped with the program.
        {"edtFormTorgCheck", "Печатная форма тов. чека", &s.edtFormTorgCheck, "cbPreviewTovCheck",
         &s.cbPreviewTovCheck, false},
    };
    for (const auto &t : templates) {
        auto *row = new QWidget(page);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        QLineEdit *e = edit(row, t.edit);
        m_binder->bind(e, *t.form);
        // Without a picker the edit is read-only, so the goods receipt template cannot be changed
        // here.
        e->setReadOnly(!t.picker);
        h->addWidget(e, 1);
        if (t.picker) {
            // Created without a name, then named after its edit plus "Pick", e.g.
            // "edtFormCennikPick".
            QPushButton *pick = makeButton("", QStringLiteral("..."), row);
            pick->setObjectName(QString::fromLatin1(t.edit) + QStringLiteral("Pick"));
            // The captured pointer points to a string literal, which lives for the whole run, so
            // the click handler may use it later.
            const char *editName = t.edit;
            connect(pick, &QPushButton::clicked, this,
                    [this, editName] { chooseTemplate(editName); });
            h->addWidget(pick);
        }
        // Each template has its own preview switch beside its path.
        QCheckBox *preview = check(row, t.preview, QStringLiteral("Предварительный просмотр"));
        m_binder->bind(preview, *t.previewMember);
        h->addWidget(preview);
        f->addRow(QString::fromUtf8(t.caption), row);
    }
    return scrolled(page);
}

QWidget *TfrmConfig::buildUpdatePage()
{
    Settings &s = m_settings;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsUpdate"));
    QFormLayout *f = form(page);
    QCheckBox *update =
        check(page, "cbUpdateEXE", QStringLiteral("Обновлять программу автоматически"));
    m_binder->bind(update, s.cbUpdateEXE);
    f->addRow(update);
    QLineEdit *server = edit(page, "edtServerAddress");
    // The placeholder tells the user that an empty field means the address built into the program.
    server->setPlaceholderText(QStringLiteral("адрес, встроенный в программу"));
    m_binder->bind(server, s.edtServerAddress);
    f->addRow(QStringLiteral("Адрес сервера обмена"), server);
    // Only for a private update server that signs its builds with its own key.
    QLineEdit *key = edit(page, "edtUpdateKey");
    // As with the server address, the placeholder tells the user that an empty field means the key
    // built into the program.
    key->setPlaceholderText(QStringLiteral("ключ, встроенный в программу"));
    m_binder->bind(key, s.edtUpdateKey);
    f->addRow(QStringLiteral("Ключ подписи обновлений"), key);
    // Enabled only when Services::updateNow was given; btnUpdateNowClick also switches automatic
    // updates on and saves.
    QPushButton *now =
        serviceButton("btnUpdateNow", QStringLiteral("Обновить"), bool(m_services.updateNow), page);
    connect(now, &QPushButton::clicked, this, &TfrmConfig::btnUpdateNowClick);
    f->addRow(now);
    return scrolled(page);
}
