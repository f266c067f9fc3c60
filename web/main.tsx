import { createRoot } from 'react-dom/client';
import { App } from './ui/App';
import { startApp } from './ui/start';
import './ui/styles/global.css';

startApp();
createRoot(document.getElementById('root')!).render(<App />);
