#pragma once
// The city picker "Cidades": the cities of "cities.dat" in the program folder in alphabetical
// order; a click shows the city's position, OK makes it the centre of the map being set up
// (MapHeaderCopy), Cancel changes nothing.
//
// "cities.dat": comma-separated lines (double quotes protect commas), fields 1 unused (a colour
// in the labels file), 2 latitude (decimal degrees, north positive), 3 longitude (decimal degrees,
// "." separator), 4 name, 5 ignored. Longitudes are west positive and negated unless a line read
// before the first city has a first field beginning with the first five letters of the product
// name (any case); from then on they are east positive as written.
#include <QDialog>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;

namespace vantrel {

class frmCity : public QDialog {
    Q_OBJECT
public:
    // Makes the window and runs its load: reads the city file into the list.
    explicit frmCity(QWidget* owner = nullptr);

    QListWidget* List1 = nullptr;    // sorted without regard to case
    QLabel* Label1 = nullptr;        // position of the clicked city, or "<n> entradas"
    QPushButton* Command3 = nullptr; // "OK", default button
    QPushButton* Command4 = nullptr; // "Cancelar", cancel button

    // The entry clicked last: latitude and longitude in degrees (east positive), name (language
    // text). 0, 0 and "" until an entry is clicked.
    float CityLat = 0;
    float CityLon = 0;
    std::string CityName;

    // Language text of list entry i (0 = first in the list order); "" outside the list.
    std::string Entry(int i) const;

    void List1_Click();
    void Command3_Click();
    void Command4_Click();

private:
    void Form_Load();
};

// The list entry of one city: the name, 100 blanks, TAB, the latitude field as written, TAB, the
// longitude (degrees, east positive) written with "." (language texts).
std::string CityListEntry(const std::string& name, const std::string& latField, float lon);

}  // namespace vantrel
