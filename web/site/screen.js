// The game's picture on the page's canvas, and full screen.
const screen = document.getElementById('screen');
const screenContext = screen.getContext('2d', { alpha: false });
// The display's own pixels, one canvas pixel each.
const picture = document.createElement('canvas');
const pictureContext = picture.getContext('2d', { alpha: false });
let pictureData = null;
let blank = true;

function drawScreen() {
  screenContext.imageSmoothingEnabled = false;
  screenContext.fillStyle = '#000';
  screenContext.fillRect(0, 0, screen.width, screen.height);
  if (!blank) screenContext.drawImage(picture, 0, 0, screen.width, screen.height);
}

// The canvas holds the picture with each pixel repeated a whole number of times, at
// least as many as the size shown on the device needs; the browser then shrinks it
// smoothly by less than one repetition.
function fitScreen() {
  const box = screen.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(box.width * ratio));
  const height = Math.max(1, Math.round(box.height * ratio));
  const pictureWidth = picture.width || 640;
  const pictureHeight = picture.height || 480;
  const repeatedWidth = pictureWidth * Math.max(1, Math.ceil(width / pictureWidth));
  const repeatedHeight = pictureHeight * Math.max(1, Math.ceil(height / pictureHeight));
  if (screen.width !== repeatedWidth || screen.height !== repeatedHeight) {
    screen.width = repeatedWidth;
    screen.height = repeatedHeight;
  }
  drawScreen();
}

// The canvas follows the stage's size from now on.
export function fitScreenToStage() {
  new ResizeObserver(fitScreen).observe(screen);
  window.addEventListener('resize', fitScreen);
  fitScreen();
}

// `rgba`: 4 bytes a pixel, row by row; a width of 0 shows black (a text screen).
export function showPicture(rgba, width, height) {
  if (width === 0) {
    blank = true;
    drawScreen();
    return;
  }
  blank = false;
  if (picture.width !== width || picture.height !== height || !pictureData) {
    picture.width = width;
    picture.height = height;
    pictureData = pictureContext.createImageData(width, height);
    fitScreen();
  }
  pictureData.data.set(rgba);
  pictureContext.putImageData(pictureData, 0, 0);
  drawScreen();
}

export function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else {
    document.documentElement.requestFullscreen().catch(() => {});
  }
}
