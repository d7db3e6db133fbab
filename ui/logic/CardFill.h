// Where a rounded card shows its fill colour and nothing else: away from its outline and its
// rounded corners. A card lies under every read-out and list on a page and is asked to repaint the
// part under each that changes; there one rectangle of its colour is all it has to draw.
// Window-free.
#pragma once

// Whether the rectangle of `width` x `height` pixels at (x, y) lies wholly in the fill of a card
// of `cardWidth` x `cardHeight` with corners of `radius` and an outline `border` wide, with a pixel
// to spare for the outline's antialiased edge. An empty rectangle does not.
bool LiesInCardFill(int x, int y, int width, int height, int cardWidth, int cardHeight, double radius,
                    double border);
