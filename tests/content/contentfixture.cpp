/*
 * Builds one SQL script that creates the catalogue's tables and fills them with three designs, for
 * tests that need a small database.
 */
#include "contentfixture.h"

#include "support/sqlitefiles.h"

// The rows cover cases that a plain catalogue would miss: entities in titles, a NULL story and
// system type, "Default" and "DEFAULT" as media types, two "Climbers" rows for one design, and
// 1003 with neither a default picture nor any components.
QString ContentFixture::catalogueScript()
{
    // The tables come first because the INSERT statements need them. In the raw string, line
    // breaks and quotes stand as they are, and entities go into the database still encoded.
    return SqliteFiles::catalogueTables() + QStringLiteral(R"(
INSERT INTO case_studies (design_id, design_title, design_type, age_range, system_type,
  solution_type, location_city, location_state, location_country, minimum_area,
  max_fall_height, price_approx, ipema_csa, story, disclaimer, color_palette, partner_logo,
  partner_url, share_url, share2d_url, search_keywords) VALUES
 ('1001', 'Harbour &amp; Hill Park', 'Custom', '2-5yr~5-12yr', 'Rope &amp; Net', 'Tower',
  'Lakeside', 'Ontario', 'Canada', '40 &times; 30 ft', '8&#39;', 125000, 'IPEMA',
  'A story &ldquo;told&rdquo;.', '', 'Forest Green~Sky Blue', '', '', 'http://x/1001', '', ''),
 ('1002', 'Meadow', 'Featured', '6-23mo', NULL, 'Freestanding', 'Bath', '', 'UK', '', '',
  0, '', NULL, 'Colours may vary.', 'Sky Blue', '', '', '', '', ''),
 ('1003', 'No Default Picture', 'Custom', '5-12yr', 'Classic', '', '', '', '', '', '', 5,
  '', '', '', '', '', '', '', '', '');
INSERT INTO media (linked_design_id, media_type, url, thumbnail_url) VALUES
 ('1001', 'Default', '/app/2014/1001/bg.jpg', '/app/2014/1001/tile.jpg'),
 ('1001', 'photo', '/app/2014/1001/p1.jpg', '/app/2014/1001/p1-t.jpg'),
 ('1001', 'video', '/app/2014/1001/v1.mp4', '/app/2014/1001/v1.jpg'),
 ('1001', '2d', '/app/2014/1001/top.pdf', ''),
 ('1002', 'DEFAULT', '/app/2014/1002/bg.jpg', '/app/2014/1002/tile.jpg'),
 ('1003', 'photo', '/app/2014/1003/p1.jpg', '');
INSERT INTO components (linked_design_id, component_type, component) VALUES
 ('1001', 'Climbers', 'Rock wall'), ('1001', 'Slides', 'Spiral slide'),
 ('1001', 'Climbers', 'Net');
INSERT INTO colors (color_name, hex) VALUES ('Forest Green', '228B22'), ('Sky Blue', '87CEEB');
INSERT INTO yml (linked_design_id, title, design_url, price_approx, thumbnail_url) VALUES
 ('1001', '2001~Tower', '/app/2014/1001/2001.pdf', '45000', '/app/2014/1001/2001.jpg');
)");
}
